// The window programs' command line: the first --help or --version decides, everything else is ignored;
// the help names where more is written for each platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell.h"

namespace zifferon {
namespace {

// Checks how the program's arguments are turned into a request for the window, the help or the
// version, and what the help and version texts hold. Each row of the table goes to commandLineAsk
// as a whole argv, and the answer must equal the row's ask. The last test calls helpText and
// versionText directly, without a command line.
struct Line {
    const char* name;
    // Entry 0 is the program name. No null pointer follows the last entry, unlike in main's argv,
    // so the count alone marks the end.
    std::vector<const char*> argv;
    CommandLineAsk ask;
};

const Line LINES[] = {
    {"NothingOpensTheWindow", {"zifferon"}, CommandLineAsk::OpenWindow},
    {"Help", {"zifferon", "--help"}, CommandLineAsk::Help},
    {"Version", {"zifferon", "--version"}, CommandLineAsk::Version},
    {"OtherArgumentsAreIgnored", {"zifferon", "-geometry", "+0+0", "--verbose", "-h"}, CommandLineAsk::OpenWindow},
    {"IgnoredArgumentsBeforeHelp", {"zifferon", "file.txt", "--help"}, CommandLineAsk::Help},
    {"FirstOfTheTwoDecides", {"zifferon", "--version", "--help"}, CommandLineAsk::Version},
    {"OnlyTheWholeWord", {"zifferon", "--helper", "--version=1", "help"}, CommandLineAsk::OpenWindow},
    {"TheProgramNameIsNoArgument", {"--help"}, CommandLineAsk::OpenWindow},
};

class CommandLineTest : public ::testing::TestWithParam<Line> {};

TEST_P(CommandLineTest, AsksFor) {
    const Line& line = GetParam();
    EXPECT_EQ(commandLineAsk(static_cast<int>(line.argv.size()), line.argv.data()), line.ask);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CommandLineTest, ::testing::ValuesIn(LINES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HelpTextTest, SaysTheUsageTheKeysAndWhereMoreIs) {
    const std::string x11 = helpText(HelpFor::X11), windows = helpText(HelpFor::Windows);
    for (const std::string& text : {x11, windows}) {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with this line.
        EXPECT_EQ(text.rfind("Usage: zifferon [--help | --version]\n", 0), 0u) << text;
        for (const char* part : {"--help", "--version", "Escape", "Ctrl+V", "D H O B"}) {
            EXPECT_NE(text.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(text.back(), '\n');
        // Each step measures one line without its newline: the usage line ends at index 36, so 36
        // is compared with 79 and the next line starts at 37. Characters after the last newline
        // would go unmeasured, which the check on the last character rules out.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        }
    }
    EXPECT_NE(x11.find("man zifferon"), std::string::npos);
    // The blank after man matters: without it a word such as "command" would match too.
    EXPECT_EQ(windows.find("man "), std::string::npos) << "Windows has no man pages";
    EXPECT_NE(windows.find("README.md"), std::string::npos);
    EXPECT_EQ(std::string(versionText()), std::string("zifferon ") + VERSION + "\n");
}

}  // namespace
}  // namespace zifferon
