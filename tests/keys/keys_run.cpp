#include "keys_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

namespace keys_test {

namespace support = zifferon::window_support;

namespace {

// A driver that stops reading must not end the test with SIGPIPE; the driver itself gets the default
// action back when it is started (see startKeys).
const bool ignoringSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Long enough for ten megabytes of keys under the sanitizers; a driver that hangs fails instead of stalling.
const support::milliseconds RUN_DEADLINE(60000);

int openOrThrow(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot open ") + path);
    return fd;
}

Outcome outcomeOf(const support::Finished& finished) {
    Outcome outcome;
    outcome.status = finished.exited ? finished.code : -1;
    outcome.signal = finished.signal;
    outcome.maxRssKiB = finished.maxRssKiB;
    outcome.out = finished.out;
    outcome.err = finished.err;
    return outcome;
}

}  // namespace

void finish(pid_t pid, Outcome& outcome) {
    const Outcome ended = outcomeOf(support::waitOrKill(pid, RUN_DEADLINE));
    outcome.status = ended.status;
    outcome.signal = ended.signal;
    outcome.maxRssKiB = ended.maxRssKiB;
}

Running startKeys(const std::vector<std::string>& args, const support::Streams& streams) {
    std::vector<std::string> argv{ZIFFERON_KEYS};
    argv.insert(argv.end(), args.begin(), args.end());
    support::Streams driver = streams;
    driver.brokenPipeKills = true;
    return support::spawnPiped(argv, {}, driver);
}

Outcome runKeys(const std::vector<std::string>& args, const Stdin& in, const char* stdoutPath) {
    // A directory opens for reading but every read of it fails.
    int input = in.unreadable ? openOrThrow("/", O_RDONLY) : support::NEW_PIPE;
    int output = stdoutPath ? openOrThrow(stdoutPath, O_WRONLY) : support::NEW_PIPE;
    Running keys;
    try {
        keys = startKeys(args, support::onPipes(input, output, support::NEW_PIPE));
    } catch (...) {
        support::closeFd(input);
        support::closeFd(output);
        throw;
    }
    support::closeFd(input);
    support::closeFd(output);

    // The input is written while the output is read, so neither pipe can fill up and stop both sides.
    // Repeated input is made as it goes: held whole, it would count in the driver's memory, which starts as
    // a copy of this process.
    std::thread writer([fd = keys.in, &in]() mutable {
        if (in.repeatedTo == 0 || in.bytes.empty()) {
            writeAll(fd, in.bytes);
        } else {
            for (std::size_t sent = 0; sent < in.repeatedTo; sent += in.bytes.size()) {
                if (!writeAll(fd, in.bytes.substr(0, in.repeatedTo - sent))) break;
            }
        }
        support::closeFd(fd);
    });
    const support::Finished finished = support::collect(keys.pid, keys.out, keys.err, RUN_DEADLINE);
    writer.join();
    return outcomeOf(finished);
}

std::string mixedKeys(std::size_t size) {
    const std::string row = "12+3=B5H7*O3-D~<>t r m_ 4/0=\x1b 9S2= ";
    std::string keys;
    keys.reserve(size);
    while (keys.size() < size) keys += row;
    keys.resize(size);
    return keys;
}

}  // namespace keys_test
