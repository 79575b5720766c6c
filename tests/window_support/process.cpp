#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace zifferon::window_support {

long millisecondsLeft(Clock::time_point end) {
    return std::max<long>(0, std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
}

namespace {

bool replaced(std::string_view entry, const Environment& environment) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& gone : environment.unset) {
        if (gone.ends_with('_') ? name.starts_with(gone) : name == gone) return true;
    }
    for (const std::string& set : environment.set) {
        if (name == std::string_view(set).substr(0, set.find('='))) return true;
    }
    return false;
}

}  // namespace

pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, const Streams& streams) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e, environment)) env.emplace_back(*e);
    }
    env.insert(env.end(), environment.set.begin(), environment.set.end());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (!streams.log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, streams.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        for (int fd : {1, 2}) {
            const int from = fd == 1 ? streams.out : streams.err;
            if (from >= 0) {
                posix_spawn_file_actions_adddup2(&actions, from, fd);
            } else {
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
            }
        }
    }
    if (streams.extra >= 0) posix_spawn_file_actions_adddup2(&actions, streams.extra, 3);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    return pid;
}

std::optional<int> reap(pid_t pid, bool block) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, block ? 0 : WNOHANG) != pid) return std::nullopt;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

std::optional<int> waitForExit(pid_t pid, milliseconds deadline) {
    std::optional<int> code;
    waitUntil([&] { return (code = reap(pid, false)).has_value(); }, deadline);
    return code;
}

bool hasEnded(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    }
    return true;
}

void terminate(pid_t pid) {
    if (pid <= 0 || reap(pid, false)) return;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    if (waitForExit(pid, milliseconds(1000))) return;
    kill(pid, SIGKILL);
    reap(pid, true);
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

Finished collect(pid_t pid, int& out, int& err, milliseconds deadline) {
    Finished finished;
    const auto end = Clock::now() + deadline;
    // Both outputs are read while waiting, so a chatty program never blocks on a full pipe.
    while (out >= 0 || err >= 0) {
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(millisecondsLeft(end))) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out : err;
            if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                closeFd(fd);
            } else {
                (i == 0 ? finished.out : finished.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    closeFd(out);
    closeFd(err);
    int status = 0;
    const bool ended =
        waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds(millisecondsLeft(end)));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        finished.exited = true;
        finished.code = WEXITSTATUS(status);
    }
    return finished;
}

Finished runTool(const std::vector<std::string>& argv, milliseconds deadline, const std::string& input,
                 const Environment& environment) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = -1;
    try {
        pid = spawn(argv, environment, onPipes(in[0], out[1], err[1]));
    } catch (...) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        throw;
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // the program has gone; its exit status tells why
    }
    close(in[1]);
    return collect(pid, out[0], err[0], deadline);
}

}  // namespace zifferon::window_support
