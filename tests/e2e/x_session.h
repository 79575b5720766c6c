// One X session of the tests' own: an Xvfb on a free display (found with -displayfd) with openbox on it,
// and the processes a test runs there. Every wait has a deadline and every process started is stopped by
// its PID when the session ends.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <string>
#include <vector>

namespace zifferon::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Finished {
    bool exited = false;  // false: killed at the deadline or by a signal
    int code = -1;
    std::string out, err;
};

// A process started with its standard input and output on pipes.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

class XSession {
public:
    // withServer false: no X server and no DISPLAY, for the start without a display.
    explicit XSession(bool windowManager = true, bool withServer = true);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }

    // Starts argv with DISPLAY set; the session stops it when it ends.
    Child start(const std::vector<std::string>& argv, bool pipeStdin = false);
    // Runs argv to its end, or kills it at the deadline.
    Finished run(const std::vector<std::string>& argv, milliseconds deadline = milliseconds(5000),
                 const std::string& input = "");
    // Waits for a started child to end, killing it at the deadline.
    Finished wait(Child& child, milliseconds deadline);
    // Reads one line from the child's standard output, or returns "" at the deadline.
    std::string readLine(const Child& child, milliseconds deadline);
    void writeLine(const Child& child, const std::string& line);
    void stop(Child& child);

private:
    void begin(bool windowManager, bool withServer);
    void end();
    std::string display_;
    pid_t server_ = -1, windowManager_ = -1;
    std::vector<pid_t> started_;
    std::string home_;
};

// Polls condition every few milliseconds until it holds or the deadline passes.
template <typename Condition>
bool waitUntil(Condition condition, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        struct timespec pause{0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace zifferon::e2e
