#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace zifferon::window_support {

long millisecondsLeft(Clock::time_point end) {
    // An end 5 ms in the past gives -5, which max lifts to 0. collect passes the result to poll,
    // where a negative timeout would mean waiting without limit.
    return std::max<long>(0, std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
}

namespace {

bool replaced(std::string_view entry, const Environment& environment) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& gone : environment.unset) {
        // "XDG_" drops XDG_RUNTIME_DIR and its like, while "DISPLAY" drops only that exact name.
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
    // These go in after the filter, so a name in both set and unset reaches the program with its
    // set value.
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
        // Must follow the open of fd 1: both streams then share one open file, and the log keeps
        // their writes in order. streams.out and streams.err are not consulted here.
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
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = 0;
    if (streams.brokenPipeKills) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    if (!streams.blockedSignals.empty()) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : streams.blockedSignals) sigaddset(&blocked, signal);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        flags |= POSIX_SPAWN_SETSIGMASK;
    }
    // A signal set stored above takes effect only through its flag. With flags 0 the program
    // inherits this process's signal mask and its ignored signals.
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The error number is the return value, not errno. args and envp point into argv and env, so
    // those strings must stay unchanged until this call returns.
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    return pid;
}

Piped spawnPiped(const std::vector<std::string>& argv, const Environment& environment, Streams streams) {
    int ends[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    int* const given[3] = {&streams.in, &streams.out, &streams.err};
    const auto closeAll = [&] {
        for (auto& pair : ends) {
            closeFd(pair[0]);
            closeFd(pair[1]);
        }
    };
    for (int i = 0; i < 3; ++i) {
        if (*given[i] != NEW_PIPE) continue;
        // Close-on-exec keeps this side's ends out of the program. If it held the write end of its
        // own input, it would never see that input end.
        if (pipe2(ends[i], O_CLOEXEC) != 0) {
            closeAll();
            throw std::runtime_error("pipe failed");
        }
        *given[i] = ends[i][i == 0 ? 0 : 1];  // the program reads its input and writes its output
    }
    Piped piped;
    try {
        piped.pid = spawn(argv, environment, streams);
    } catch (...) {
        closeAll();
        throw;
    }
    // The program has its own copies now. While a write end of its output stayed open here,
    // reading that output would never reach the end.
    closeFd(ends[0][0]);
    closeFd(ends[1][1]);
    closeFd(ends[2][1]);
    piped.in = ends[0][1];
    piped.out = ends[1][0];
    piped.err = ends[2][0];
    return piped;
}

std::optional<int> reap(pid_t pid, bool block) {
    int status = 0;
    // waitpid takes 0 and negative numbers as process groups or any child, so they are turned away
    // first.
    if (pid <= 0 || waitpid(pid, &status, block ? 0 : WNOHANG) != pid) return std::nullopt;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Without WUNTRACED a status is either an exit or a signal, so SIGKILL (9) gives 137 here.
    return 128 + WTERMSIG(status);
}

std::optional<int> waitForExit(pid_t pid, milliseconds deadline) {
    std::optional<int> code;
    waitUntil([&] { return (code = reap(pid, false)).has_value(); }, deadline);
    return code;
}

long long processorNanoseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return -1;
    long long total = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        long long ran = 0;
        if (schedstat >> ran) total += ran;
    }
    closedir(folder);
    return total;
}

bool hasEnded(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    }
    // No State line was read, as when /proc has no entry for pid. Nothing is reaped here, so pid
    // need not be a child of this process.
    return true;
}

void terminate(pid_t pid) {
    if (pid <= 0 || reap(pid, false)) return;
    // A stopped process would leave SIGTERM pending, so it is made to run first.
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

Finished waitOrKill(pid_t pid, milliseconds deadline) {
    int status = 0;
    rusage usage{};
    const bool ended = waitUntil([&] { return wait4(pid, &status, WNOHANG, &usage) == pid; }, deadline);
    Finished finished;
    if (!ended) {
        kill(pid, SIGKILL);
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    } else if (WIFEXITED(status)) {
        finished.exited = true;
        finished.code = WEXITSTATUS(status);
    }
    // Covers both the kill above and a signal the program died of by itself before the deadline.
    if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
    finished.maxRssKiB = usage.ru_maxrss;
    return finished;
}

Finished collect(pid_t pid, int& out, int& err, milliseconds deadline) {
    Finished finished;
    const auto end = Clock::now() + deadline;
    // Both outputs are read while waiting, so a chatty program never blocks on a full pipe.
    while (out >= 0 || err >= 0) {
        // poll skips negative descriptors, so a stream that is already closed needs no case of its
        // own.
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        const int polled = poll(fds, 2, static_cast<int>(millisecondsLeft(end)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out : err;
            // An end of output may come as POLLHUP without POLLIN; read then returns 0 and the
            // stream is closed, which lets the loop finish.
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
    // Once the deadline has passed this is 0, yet waitUntil still tests once, so a program that
    // has already ended keeps its real exit code.
    Finished ended = waitOrKill(pid, milliseconds(millisecondsLeft(end)));
    ended.out = std::move(finished.out);
    ended.err = std::move(finished.err);
    return ended;
}

Finished runTool(const std::vector<std::string>& argv, milliseconds deadline, const std::string& input,
                 const Environment& environment) {
    Piped piped = spawnPiped(argv, environment, onPipes(NEW_PIPE, NEW_PIPE, NEW_PIPE));
    writeAll(piped.in, input);  // false: the program has gone; its exit status tells why
    // A program that reads to the end of its input would otherwise run until the deadline.
    closeFd(piped.in);
    return collect(piped.pid, piped.out, piped.err, deadline);
}

std::string readUntil(int fd, const std::string& want, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    std::string text;
    // The whole text is searched each round, so a want split between two reads is still found.
    while (text.find(want) == std::string::npos) {
        const long left = millisecondsLeft(end);
        if (left <= 0) break;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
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

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A pipe may take only part: if 65536 of 100000 bytes went out, the next round sends the
        // other 34464.
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace zifferon::window_support
