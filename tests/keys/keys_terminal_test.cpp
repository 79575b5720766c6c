// The driver on a terminal: a pseudo-terminal is its standard input and output, lines are typed into it
// one at a time, and the display must come back after each line before the next is typed, the state
// carrying over, until the end of input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "keys_run.h"

namespace {

using namespace std::chrono_literals;

// The terminal's master side and the driver on it; a test that stops early ends the driver by its id.
struct Terminal {
    int master = -1;
    pid_t pid = -1;
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    ~Terminal() {
        zifferon::window_support::terminate(pid);
        zifferon::window_support::closeFd(master);
    }
    // Waits for the driver to end and returns its exit code.
    int finish() {
        keys_test::Outcome outcome;
        keys_test::finish(pid, outcome);
        pid = -1;
        return outcome.status;
    }
};

// Starts the driver on a new pseudo-terminal that neither echoes nor turns "\n" into "\r\n", so what is
// read from it is exactly what the driver wrote.
void startOnTerminal(Terminal& terminal, const std::vector<std::string>& args) {
    int slave = -1;
    if (openpty(&terminal.master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return;
    }
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(slave, TCSANOW, &settings);

    // Neither end stays open in the driver but as its standard files.
    fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    terminal.pid = keys_test::startKeys(args, zifferon::window_support::onPipes(slave, slave, slave)).pid;
    close(slave);
}

TEST(KeysTerminal, PrintsTheDisplayAfterEachLine) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> lines;  // typed, then what must come back
        std::string lastTyped;                                   // typed with no newline before the end of input
        std::string lastShown;                                   // printed at the end of input
    } rows[] = {
        {"lines evaluate and carry the state", {}, {{"12+3=\n", "15\n"}, {"*2\n", "30\n"}, {"H\n", "0x1E\n"}}, "", ""},
        {"an empty line is a newline key", {}, {{"\n", "\n"}, {"3*4\n", "12\n"}, {"\n", "12\n"}}, "", ""},
        {"a last line without its newline", {}, {{"1,000*3\n", "3,000\n"}}, "4", "4\n"},
        {"Escape clears the lamps", {}, {{"5B\n", "00000000000000000000000000000101\n"}}, "\x1b", "\n"},
        {"plain", {"--plain"}, {{"H ffffffff\n", "0xFFFFFFFF\n"}, {"D\n", "4294967295\n"}}, "", ""},
        // Cursor and function keys send escape sequences: each is one key that does nothing.
        {"Left arrow", {}, {{"H 10+\x1b[D5\r", "0x15\n"}}, "", ""},
        {"arrows, Home, Ctrl+Right and F5",
         {},
         {{"7\x1b[A\x1b[B\x1bOH\x1b[1;5C\x1b[15~*3\n", "21\n"}, {"\x1bOP+1\n", "22\n"}},
         "",
         ""},
        {"a lone Escape before other keys is CLR",
         {},
         {{"12+\x1b"
           "3=\n",
           "3\n"},
          {"4\x1b\n", "\n"}},
         "",
         ""},
        {"Escape O without a final byte is CLR and OCT", {}, {{"9+1\x1bO\n", "00\n"}}, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Terminal terminal;
        startOnTerminal(terminal, row.args);
        ASSERT_GT(terminal.pid, 0);
        for (const auto& [typed, shown] : row.lines) {
            SCOPED_TRACE(typed);
            ASSERT_TRUE(keys_test::writeAll(terminal.master, typed));
            // The display must come while the terminal is still open for more lines.
            ASSERT_EQ(keys_test::readUntil(terminal.master, "\n", 10s), shown);
        }
        // Ctrl-D after typed characters hands them over; at the start of a line it ends the input.
        if (!row.lastTyped.empty()) {
            ASSERT_TRUE(keys_test::writeAll(terminal.master, row.lastTyped + "\x04"));
        }
        ASSERT_TRUE(keys_test::writeAll(terminal.master, "\x04"));
        // Read to the end of the output: the terminal says so once the driver has ended.
        const std::string rest = keys_test::readUntil(terminal.master, "(no such text)", 30s);
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_EQ(rest, row.lastShown);
    }
}

TEST(KeysTerminal, ArgumentsAreKeysEvenOnATerminal) {
    // With keys given, the terminal's input is not read: the driver ends without any line typed.
    Terminal terminal;
    startOnTerminal(terminal, {"6*7="});
    ASSERT_GT(terminal.pid, 0);
    EXPECT_EQ(keys_test::readUntil(terminal.master, "\n", 30s), "42\n");
    EXPECT_EQ(terminal.finish(), 0);
}

// Through a pipe every byte is a key, as documented, escape sequences too: Escape is CLR, [ is no key and
// D switches to decimal, so the same bytes that a terminal gives as a Left arrow here end in 5.
TEST(KeysTerminal, PipedEscapeSequencesAreKeysByteByByte) {
    const keys_test::Outcome piped = keys_test::runKeys({}, keys_test::Stdin{.bytes = "H 10+\x1b[D5\n"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "5\n");
}

}  // namespace
