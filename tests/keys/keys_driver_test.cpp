// Runs the zifferon-keys program as a script would and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

// Runs the driver with args; input goes to its standard input, or an unreadable one with readError.
Outcome runKeys(const std::vector<std::string>& args, const std::string& input = "", bool readError = false) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readError) {
        // A directory opens for reading but every read of it fails.
        posix_spawn_file_actions_addopen(&actions, 0, "/", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<char*> argv{const_cast<char*>(ZIFFERON_KEYS)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    EXPECT_EQ(posix_spawn(&pid, ZIFFERON_KEYS, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    Outcome run;
    run.out = readAll(out[0]);
    run.err = readAll(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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
        {{"H ff * 2 ="}, "", "0x1FE\n"},           // blanks are ignored keys
        {{"12", "+", "3="}, "", "15\n"},           // arguments joined with nothing between them
        {{}, "7*6=", "42\n"},                      // standard input when no key argument is given
        {{"--no-paint"}, "1/3=", "0.333333333333\n"},
        {{"--", "--5"}, "", "5\n"},                // after "--" even "--" is keys: two minus operators
        {{""}, "", "\n"},                          // an empty argument is no key: the display starts blank
        {{}, "", "\n"},
        {{"5B_"}, "", "11111111111111111111111111111011\n"},
        {{"5", "--trace"}, "", "5\n"},             // options only before the keys: "t" stores, "r" recalls 5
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

    const Outcome unreadable = runKeys({"--trace"}, "", true);
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_NE(unreadable.err.find("standard input"), std::string::npos) << unreadable.err;
}

TEST(KeysDriver, TracesEveryKeyWithExactMembers) {
    const Outcome run = runKeys({"--trace", "5", "\x01", "a", "+", "3", "H", "P"});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::string> got = lines(run.out);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0],
              R"({"key":53,"beeps":0,"repaints":1,"exports":[],"entering":1,"entryLen":2,"entryText":" 5",)"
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
    // The sign of the NaN from 0/0 is the processor's choice.
    EXPECT_TRUE(got[9].find(R"("current":"nan",)") != std::string::npos ||
                got[9].find(R"("current":"-nan",)") != std::string::npos)
        << got[9];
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
