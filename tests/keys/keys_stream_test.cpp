// The driver in a pipeline: it works keys as they arrive and writes each line as it is made, its memory
// stays the same whatever the amount of input, and a write that fails ends it with 1 and says why.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "keys_run.h"

namespace {

using namespace std::chrono_literals;
using keys_test::Outcome;

// yes 1 | head -c 2000000 | zifferon-keys --trace | head -n 1: the first line arrives while the writer is
// still at its start. The writer sends 64 KiB and then waits for that line; a driver that read all its
// input before working it would print nothing before the deadline.
TEST(KeysStream, FirstTraceLineComesBeforeTheInputEnds) {
    std::string input;
    for (int i = 0; i < 1000000; ++i) input += "1\n";
    const keys_test::Running keys = keys_test::startKeys({"--trace"});
    ASSERT_GT(keys.pid, 0);
    ASSERT_TRUE(keys_test::writeAll(keys.in, input.substr(0, 65536)));

    const std::string first = keys_test::readUntil(keys.out, "\n", 20s);
    EXPECT_NE(first.find('\n'), std::string::npos) << "no line before the deadline, with 64 KiB of 2 MB written";
    EXPECT_EQ(first.rfind(R"({"key":49,"beeps":0,"repaints":1,)", 0), 0u) << first.substr(0, 200);

    // As head does after its line: the reader goes, the rest is written, the driver ends by SIGPIPE.
    close(keys.out);
    keys_test::writeAll(keys.in, input.substr(65536));
    close(keys.in);
    Outcome outcome;
    keys_test::finish(keys.pid, outcome);
    EXPECT_EQ(outcome.signal, SIGPIPE);
    EXPECT_EQ(keys_test::readUntil(keys.err, "\n", 10s), "");
    close(keys.err);
}

TEST(KeysStream, TenMegabytesOfKeysKeepMemoryFlat) {
#ifdef KEYS_UNDER_SANITIZER
    GTEST_SKIP() << "resident memory means nothing under the sanitizers";
#endif
    const keys_test::Stdin keys{.bytes = keys_test::mixedKeys(65536), .unreadable = false, .repeatedTo = 10 << 20};
    const struct {
        const char* name;
        std::vector<std::string> args;
    } rows[] = {{"trace", {"--trace"}}, {"display", {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The output, 3 GB of trace, goes to /dev/null rather than through the test.
        const Outcome run = keys_test::runKeys(row.args, keys, "/dev/null");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_LT(run.maxRssKiB, 20 * 1024) << "resident at most " << run.maxRssKiB << " KiB";
    }
}

TEST(KeysStream, FailedWriteEndsWithOneAndTheReason) {
    const std::string many = keys_test::mixedKeys(1024 * 1024);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    } rows[] = {
        {"the display, at the end", {"12+3="}, ""},
        {"the display from standard input", {}, "7*6="},
        {"a megabyte of trace", {"--trace"}, many},
        {"the display after a megabyte of keys", {"--plain"}, many},
        {"the help", {"--help"}, ""},
        {"the version", {"--version"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome run = keys_test::runKeys(row.args, keys_test::Stdin{.bytes = row.input}, "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "zifferon-keys: cannot write standard output: No space left on device\n");
    }
}

}  // namespace
