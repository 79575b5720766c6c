// Programs the real-window tests and the driver's tests start: spawned with their output on pipes or in a
// log, waited for with a deadline and stopped by their process id (SIGTERM, then SIGKILL a second later).
// Nothing here knows about X or Wine; every wait in the window tests goes through waitUntil.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zifferon::window_support {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls condition every 20 ms until it holds or the deadline passes; whether it held.
template <typename Condition>
bool waitUntil(Condition condition, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        const timespec pause = {0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
}

// Milliseconds from now to end, never below zero.
long millisecondsLeft(Clock::time_point end);

// The environment a program is started with: this process's, less what names replace, plus them.
struct Environment {
    std::vector<std::string> set;    // "NAME=value"
    std::vector<std::string> unset;  // names, or prefixes ending in '_' ("XDG_")
};

// Where a started program's standard streams go. -1 leaves a stream on /dev/null; NEW_PIPE (spawnPiped
// only) gives it a new pipe.
inline constexpr int NEW_PIPE = -2;
struct Streams {
    int in = -1, out = -1, err = -1;
    int extra = -1;   // handed over as fd 3
    std::string log;  // when set: output and errors appended to this file
    // The program gets SIGPIPE's default action back, as from a shell; the tests themselves ignore it.
    bool brokenPipeKills = false;
    // Signals the program starts with blocked, as a parent that blocked them would leave it.
    std::vector<int> blockedSignals;
};

inline Streams onPipes(int in, int out, int err) {
    Streams streams;
    streams.in = in;
    streams.out = out;
    streams.err = err;
    return streams;
}

// Starts argv (looked up on PATH); throws std::runtime_error when it cannot start.
pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, const Streams& streams);

// A started program and this side's ends of its pipes; -1 where a stream got no new pipe.
struct Piped {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};
// Starts argv as spawn does, with a new pipe on each standard stream that streams sets to NEW_PIPE.
Piped spawnPiped(const std::vector<std::string>& argv, const Environment& environment, Streams streams);

// Reaps pid once it has ended; its exit code (128 + signal when a signal ended it), or nothing.
std::optional<int> reap(pid_t pid, bool block);
// Waits up to the deadline for pid to end; its exit code, or nothing while it still runs.
std::optional<int> waitForExit(pid_t pid, milliseconds deadline);
// Nanoseconds pid's threads have run on a processor so far, all together (/proc/PID/task/*/schedstat),
// or -1 when they cannot be read.
long long processorNanoseconds(pid_t pid);
// True once pid has ended, reaped or not (a zombie waiting to be reaped has ended).
bool hasEnded(pid_t pid);
// Ends pid if it still runs: SIGCONT and SIGTERM, then SIGKILL after a second. Reaps it.
void terminate(pid_t pid);

struct Finished {
    bool exited = false;  // false: killed at the deadline or ended by a signal
    int code = -1;
    int signal = 0;      // the signal that ended it (SIGKILL when killed at the deadline), else 0
    long maxRssKiB = 0;  // the most memory it had resident at once
    std::string out, err;
};

// Waits up to the deadline for pid to end, kills it then, and reaps it; how it ended, without output.
Finished waitOrKill(pid_t pid, milliseconds deadline);
// Reads out and err to their end (or the deadline) while waiting for pid, then reaps it; killed at the
// deadline. Closes both descriptors; either may be -1.
Finished collect(pid_t pid, int& out, int& err, milliseconds deadline);
// Runs argv to its end with input on its standard input, killing it at the deadline.
Finished runTool(const std::vector<std::string>& argv, milliseconds deadline, const std::string& input = "",
                 const Environment& environment = {});

// Reads from fd until the text read so far contains want, the end of the output or the deadline; what was
// read. It reads in blocks, so it may read past want.
std::string readUntil(int fd, const std::string& want, milliseconds deadline);
// Writes all of bytes, or as much as the reader takes before it goes away; false if it went away.
bool writeAll(int fd, const std::string& bytes);

void closeFd(int& fd);

}  // namespace zifferon::window_support
