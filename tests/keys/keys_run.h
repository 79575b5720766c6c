// Runs the zifferon-keys program as a script would: arguments, bytes on its standard input written while
// its output is read, and what it printed, how it ended and how much memory it took at most. It knows
// nothing of what the program prints; the tests say that.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace keys_test {

struct Outcome {
    int status = -1;     // the exit code, or -1 when a signal ended the program
    int signal = 0;      // the signal that ended it, else 0
    long maxRssKiB = 0;  // the most memory it had resident at once
    std::string out;
    std::string err;
};

struct Stdin {
    std::string bytes;
    bool unreadable = false;     // a standard input every read of which fails
    std::size_t repeatedTo = 0;  // bytes written over and over until this many have gone; 0: once
};

// Runs the driver with args; its output goes to a pipe that is read, or to the file at stdoutPath.
Outcome runKeys(const std::vector<std::string>& args, const Stdin& in = {}, const char* stdoutPath = nullptr);

// The driver started with pipes on all three standard files, for tests that talk to it as it runs.
struct Running {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};
Running startKeys(const std::vector<std::string>& args);

// Reads from fd until the text read so far contains want, the end of the output or the deadline; returns
// what was read.
std::string readUntil(int fd, const std::string& want, std::chrono::seconds deadline);

// Writes all of bytes, or as much as the reader takes before it goes away; false if it went away.
bool writeAll(int fd, const std::string& bytes);

// Waits for pid and fills status, signal and maxRssKiB.
void finish(pid_t pid, Outcome& outcome);

// A repeating row of keys of every kind (digits, operators, all four bases, word keys, memory), the
// binary mode among them, so that the paint after the keys has lamps to write.
std::string mixedKeys(std::size_t size);

}  // namespace keys_test
