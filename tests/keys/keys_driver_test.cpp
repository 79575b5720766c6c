// Runs the zifferon-keys program as a script would and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "keys_run.h"

namespace {

using keys_test::Outcome;
using keys_test::runKeys;

Outcome runKeys(const std::vector<std::string>& args, const std::string& input) {
    return keys_test::runKeys(args, keys_test::Stdin{.bytes = input});
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "output does not end in a newline";
    return result;
}

TEST(KeysDriver, PrintsDisplayAsRead) {
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"H ff * 2 ="}, "", "0x1FE\n"},  // blanks are ignored keys
        {{"12", "+", "3="}, "", "15\n"},  // arguments joined with nothing between them
        {{}, "7*6=", "42\n"},             // standard input when no key argument is given
        {{"--no-paint"}, "1/3=", "0.333333333333\n"},
        {{"--", "--5"}, "", "5\n"},  // after "--" even "--" is keys: two minus operators
        {{""}, "", "\n"},            // an empty argument is no key: the display starts blank
        {{}, "", "\n"},
        {{"5B_"}, "", "11111111111111111111111111111011\n"},
        {{"5", "--trace"}, "", "5\n"},     // options only before the keys: "t" stores, "r" recalls 5
        {{"5", "-h"}, "", "5\n"},          // so is -h: "-" waits for its operand, "h" is no key
        {{"--", "-h", "7="}, "", "-7\n"},  // after "--" -h is keys too: 0 - 7
        {{}, "1+2\n*3\n", "9\n"},          // piped, lines are keys too: a newline evaluates, one display
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "stdin " + c.input : c.args[0]);
        const Outcome run = runKeys(c.args, c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

TEST(KeysDriver, RefusesBadOptionsAndReadErrors) {
    const Outcome unknown = runKeys({"--trase", "1"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("--trase"), std::string::npos) << unknown.err;

    const Outcome unreadable = runKeys({"--trace"}, keys_test::Stdin{.bytes = "", .unreadable = true});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_NE(unreadable.err.find("standard input"), std::string::npos) << unreadable.err;
}

// The options the driver names when it refuses one, read from its own message.
std::vector<std::string> knownOptions() {
    const Outcome refused = runKeys({"--no-such-option"});
    const std::size_t from = refused.err.find("(known: ");
    const std::size_t to = refused.err.rfind(')');
    EXPECT_NE(from, std::string::npos) << refused.err;
    std::vector<std::string> options;
    if (from == std::string::npos || to == std::string::npos) return options;
    std::string list = refused.err.substr(from + 8, to - from - 8) + ",";
    for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 2) {
        options.push_back(list.substr(start, comma - start));
    }
    return options;
}

TEST(KeysDriver, HelpNamesEveryOptionAndExitsWithoutWorkingKeys) {
    const std::vector<std::string> options = knownOptions();
    EXPECT_EQ(options,
              (std::vector<std::string>{"--trace", "--no-paint", "--plain", "--help", "-h", "--version", "--"}));
    const struct {
        std::vector<std::string> args;
    } rows[] = {{{"--help"}}, {{"-h"}}, {{"--trace", "-h", "5"}}, {{"--plain", "--help", "--bogus"}}};
    std::string first;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0] + " ... " + row.args.back());
        const Outcome run = runKeys(row.args, "12+3=");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: zifferon-keys ", 0), 0u) << run.out;
        for (const std::string& option : options) {
            // An option's line reads "  --plain  ..." or "  -h, --help  ...".
            const bool listed = run.out.find("  " + option + " ") != std::string::npos ||
                                run.out.find("  " + option + ", ") != std::string::npos ||
                                run.out.find(", " + option + " ") != std::string::npos;
            EXPECT_TRUE(listed) << option << " is not in\n" << run.out;
        }
        for (const char* mention : {"zifferon-keys(1)", "Exit status", "newline"}) {
            EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
        }
        if (first.empty()) first = run.out;
        EXPECT_EQ(run.out, first) << "the help differs between its spellings";
    }
}

TEST(KeysDriver, VersionIsTheProjectVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--trace", "--version", "9"}}) {
        SCOPED_TRACE(args.size());
        const Outcome run = runKeys(args, "12+3=");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "zifferon-keys " PROJECT_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(KeysDriver, PlainPrintsTheDisplayWithoutGroupingCommas) {
    const struct {
        const char* keys;
        const char* display;  // as printed without --plain
        const char* plain;
    } rows[] = {
        {"1234567.5", "1,234,567.5", "1234567.5"},
        {"9876543210_", "-9,876,543,210", "-9876543210"},
        {"H ffffffff", "0xFFFF,FFFF", "0xFFFFFFFF"},
        {"H 12345_", "-0x1,2345", "-0x12345"},
        {"O 1234567", "01234567", "01234567"},
        {"5B_", "11111111111111111111111111111011", "11111111111111111111111111111011"},
        {"1/0=", "Error", "Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        EXPECT_EQ(runKeys({row.keys}).out, std::string(row.display) + "\n");
        const Outcome plain = runKeys({"--plain", row.keys});
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.out, std::string(row.plain) + "\n");
        // Keys from standard input print the same.
        EXPECT_EQ(runKeys({"--plain"}, row.keys).out, plain.out);
    }
}

// What a script does with the plain display: the shell's own arithmetic reads it as the value.
TEST(KeysDriver, PlainDisplayIsAShellNumber) {
    // clang-format off
    const struct {
        const char* keys;
        const char* value;
    } rows[] = {
        {"1234567", "1234567"},
        {"9876543210_", "-9876543210"},
        {"H ffffffff", "4294967295"},
        {"H 1234,5678", "305419896"},
        {"O 7654321", "2054353"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const std::string command =
            std::string("v=$('") + ZIFFERON_KEYS + "' --plain '" + row.keys + "') && echo $((v))";
        FILE* shell = popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, shell) != nullptr;
        EXPECT_EQ(pclose(shell), 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::string(line), std::string(row.value) + "\n");
    }
}

TEST(KeysDriver, TracesEveryKeyWithExactMembers) {
    const Outcome run = runKeys({"--trace", "5", "\x01", "a", "+", "3", "H", "P"});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> got = lines(run.out);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], R"({"key":53,"beeps":0,"repaints":1,"exports":[],"entering":1,"entryLen":2,"entryText":" 5",)"
                      R"("radix":10,"pendingOp":0,"current":"0x1.4p+2","accumulator":"0x0p+0","memory":"0x0p+0",)"
                      R"("cells":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,36],"display":"              5","showBits":0,)"
                      R"("bitPattern":0,"clipText":"5"})");
    EXPECT_NE(got[1].find(R"("key":1,"beeps":0,"repaints":0,)"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find(R"("key":97,"beeps":1,"repaints":0,)"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find(R"("pendingOp":43,)"), std::string::npos) << got[3];
    // The mode key ends the entry: the evaluation's repaint, then its own.
    EXPECT_NE(got[5].find(R"("key":72,"beeps":0,"repaints":2,)"), std::string::npos) << got[5];
    EXPECT_NE(got[5].find(R"("current":"0x1p+3","accumulator":"0x1p+3")"), std::string::npos) << got[5];
    EXPECT_NE(got[6].find(R"("exports":["0x8"])"), std::string::npos) << got[6];
}

TEST(KeysDriver, TracesSpecialDoubles) {
    const Outcome run = runKeys({"--trace", "_1_/0=0/0="});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> got = lines(run.out);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_NE(got[0].find(R"("current":"-0x0p+0","accumulator":"-0x0p+0",)"), std::string::npos) << got[0];
    EXPECT_NE(got[5].find(R"("current":"-inf",)"), std::string::npos) << got[5];
    EXPECT_NE(got[5].find(R"("display":"         -Error")"), std::string::npos) << got[5];
    // 0/0 gives a NaN whose sign differs between optimisation levels; the trace reads the same in all.
    EXPECT_NE(got[9].find(R"("current":"nan","accumulator":"nan",)"), std::string::npos) << got[9];
}

TEST(KeysDriver, LampPaintWritesClipTextOnlyWhenPainting) {
    // The lamps' digits reach clipText at the paint after the key; a copy before that paint would see
    // the earlier line, and without painting the line stays.
    const Outcome painted = runKeys({"--trace", "12BP"});
    const std::vector<std::string> got = lines(painted.out);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NE(got[2].find(R"("clipText":"00000000000000000000000000001100")"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find(R"("exports":["00000000000000000000000000001100"])"), std::string::npos) << got[3];

    const Outcome unpainted = runKeys({"--trace", "--no-paint", "12BP"});
    const std::vector<std::string> still = lines(unpainted.out);
    ASSERT_EQ(still.size(), 4u);
    EXPECT_NE(still[3].find(R"("exports":["12"],)"), std::string::npos) << still[3];
    EXPECT_NE(still[3].find(R"("clipText":"12"})"), std::string::npos) << still[3];
}

}  // namespace
