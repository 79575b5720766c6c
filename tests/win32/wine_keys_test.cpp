// zifferon-keys.exe against the Linux zifferon-keys on bytes Windows' C runtime would change in text mode
// (CR LF, 0x1A), its terminal mode on a Wine console, and its help, which names the README where Linux
// names the man page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "random_keys.h"
#include "wine_program.h"

namespace {

using namespace wine_test;
namespace support = zifferon::window_support;

class WineKeys : public WineProgram {};

// Random key sequences, each with a CR LF and a 0x1A put in at places of its own, on standard input of
// both drivers, every other one with --trace: the same output, byte for byte.
TEST_F(WineKeys, StandardInputBytesGiveWhatLinuxGives) {
    std::vector<std::string> sequences = zifferon::support::randomKeySequences(23, 240, 24);
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        std::string& keys = sequences[i];
        keys.insert(i * 7 % (keys.size() + 1), "\r\n");
        keys.insert(i * 13 % (keys.size() + 1), "\x1a");
    }
    // A few drivers at a time: each Wine start takes a tenth of a second or more.
    constexpr std::size_t AT_ONCE = 4;
    for (std::size_t first = 0; first < sequences.size(); first += AT_ONCE) {
        std::vector<std::future<std::pair<support::Finished, support::Finished>>> runs;
        for (std::size_t i = first; i < std::min(first + AT_ONCE, sequences.size()); ++i) {
            runs.push_back(std::async(std::launch::async, [&, i] {
                std::vector<std::string> args;
                if (i % 2 == 1) args.push_back("--trace");
                std::vector<std::string> linux{LINUX_KEYS}, windows{"wine", WINDOWS_KEYS};
                linux.insert(linux.end(), args.begin(), args.end());
                windows.insert(windows.end(), args.begin(), args.end());
                return std::pair{support::runTool(linux, TOOL_WAIT, sequences[i]),
                                 support::runTool(windows, TOOL_WAIT, sequences[i])};
            }));
        }
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const auto [expected, got] = runs[k].get();
            const std::size_t i = first + k;
            SCOPED_TRACE("sequence " + std::to_string(i) + (i % 2 ? " with --trace" : "") + ": " +
                         testing::PrintToString(sequences[i]));
            ASSERT_TRUE(got.exited) << "zifferon-keys.exe did not end";
            EXPECT_EQ(got.code, expected.code) << got.err;
            ASSERT_EQ(got.out, expected.out) << got.err;
        }
    }
}

// On a console (Wine makes one of a terminal) the display comes after every line typed, before the end
// of the input, as on a Linux terminal.
TEST_F(WineKeys, ConsolePrintsTheDisplayAfterEachLine) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Raw, so that what is typed before Wine's console takes the terminal reaches it unchanged.
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const pid_t keys = support::spawn({"wine", WINDOWS_KEYS}, {}, support::onPipes(slave, slave, slave));
    others.push_back(keys);
    close(slave);
    // Return is a carriage return on a console; what comes back has its echo and the console's own
    // sequences around the display.
    const std::pair<std::string, std::string> lines[] = {
        {"12+3=\r", "15\r\n"}, {"*2\r", "30\r\n"}, {"H\r", "0x1E\r\n"}};
    for (const auto& [typed, shown] : lines) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(support::writeAll(master, typed));
        const std::string output = support::readUntil(master, shown, WINDOW_WAIT);
        EXPECT_NE(output.find(shown), std::string::npos) << "no display before the end of input: " << output;
    }
    // Closing the terminal ends the program.
    support::closeFd(master);
    EXPECT_TRUE(support::waitForExit(keys, EXIT_WAIT).has_value());
}

// Windows has no man pages: the help names the README installed beside the program.
TEST_F(WineKeys, HelpNamesTheReadmeOnWindows) {
    const ToolResult windows = runTool({"wine", WINDOWS_KEYS, "--help"}, TOOL_WAIT);
    const ToolResult linux = runTool({LINUX_KEYS, "--help"}, TOOL_WAIT);
    EXPECT_EQ(windows.exitCode, 0);
    EXPECT_NE(windows.output.find("README.md, beside this\nprogram"), std::string::npos) << windows.output;
    EXPECT_EQ(windows.output.find("zifferon-keys(1)"), std::string::npos) << windows.output;
    EXPECT_NE(linux.output.find("zifferon-keys(1)"), std::string::npos) << linux.output;
}

}  // namespace
