#include "keys_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

namespace keys_test {

namespace {

// A driver that stops reading must not end the test with SIGPIPE; the driver itself gets the default
// action back when it is started (see spawn).
const bool ignoringSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(ZIFFERON_KEYS)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, ZIFFERON_KEYS, &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

void pipeOrFail(int fds[2]) { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }

}  // namespace

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

void finish(pid_t pid, Outcome& outcome) {
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.maxRssKiB = usage.ru_maxrss;
}

Outcome runKeys(const std::vector<std::string>& args, const Stdin& in, const char* stdoutPath) {
    int input[2], output[2], error[2];
    pipeOrFail(input);
    pipeOrFail(output);
    pipeOrFail(error);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in.unreadable) {
        // A directory opens for reading but every read of it fails.
        posix_spawn_file_actions_addopen(&actions, 0, "/", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    }
    if (stdoutPath) {
        posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    const pid_t pid = spawn(args, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    close(error[1]);

    // The input is written while the output is read, so neither pipe can fill up and stop both sides.
    // Repeated input is made as it goes: held whole, it would count in the driver's memory, which starts as
    // a copy of this process.
    std::thread writer([fd = input[1], &in] {
        if (in.repeatedTo == 0 || in.bytes.empty()) {
            writeAll(fd, in.bytes);
        } else {
            for (std::size_t sent = 0; sent < in.repeatedTo; sent += in.bytes.size()) {
                if (!writeAll(fd, in.bytes.substr(0, in.repeatedTo - sent))) break;
            }
        }
        close(fd);
    });
    Outcome outcome;
    pollfd fds[2] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}};
    std::string* into[2] = {&outcome.out, &outcome.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ADD_FAILURE() << "poll failed";
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    writer.join();
    finish(pid, outcome);
    return outcome;
}

Running startKeys(const std::vector<std::string>& args) {
    int input[2], output[2], error[2];
    pipeOrFail(input);
    pipeOrFail(output);
    pipeOrFail(error);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, error[1], 2);
    Running running;
    running.pid = spawn(args, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    close(error[1]);
    running.in = input[1];
    running.out = output[0];
    running.err = error[0];
    return running;
}

std::string readUntil(int fd, const std::string& want, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string text;
    while (text.find(want) == std::string::npos) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end of the output; a terminal's master side says EIO
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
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
