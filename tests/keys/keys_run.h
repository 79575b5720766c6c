// Runs the zifferon-keys program as a script would: arguments, bytes on its standard input written while
// its output is read, and what it printed, how it ended and how much memory it took at most. It knows
// nothing of what the program prints; the tests say that.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "process.h"

namespace keys_test {

using zifferon::window_support::readUntil;
using zifferon::window_support::writeAll;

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

// Runs the driver with args; its output goes to a pipe that is read, or to the file at stdoutPath. A driver
// still running after a minute is killed.
Outcome runKeys(const std::vector<std::string>& args, const Stdin& in = {}, const char* stdoutPath = nullptr);

// The driver started with args, for tests that talk to it as it runs: its standard streams as given, by
// default a pipe on each. It dies of SIGPIPE as from a shell, though the tests ignore it.
using Running = zifferon::window_support::Piped;
Running startKeys(const std::vector<std::string>& args,
                  const zifferon::window_support::Streams& streams = zifferon::window_support::onPipes(
                      zifferon::window_support::NEW_PIPE, zifferon::window_support::NEW_PIPE,
                      zifferon::window_support::NEW_PIPE));

// Waits for pid (killing it after a minute) and fills status, signal and maxRssKiB.
void finish(pid_t pid, Outcome& outcome);

// A repeating row of keys of every kind (digits, operators, all four bases, word keys, memory), the
// binary mode among them, so that the paint after the keys has lamps to write.
std::string mixedKeys(std::size_t size);

}  // namespace keys_test
