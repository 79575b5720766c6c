/*
 * Runs test programs in a private session: a temporary home, an Xvfb server on a display number it
 * picks itself, and optionally openbox. Every child goes through spawn with an environment rebuilt
 * for that display and home. start hands back the parent's pipe ends, which wait drains and closes
 * while it collects the exit status. Children not yet waited for or stopped stay in started_, so
 * that end can terminate them before the window manager, the server and the home directory go.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

extern char** environ;

namespace zifferon::e2e {

namespace {

// Copies the tests' environment without its display, home and XDG entries, so nothing of the
// user's desktop reaches a child. An empty display leaves DISPLAY unset altogether, while ":7"
// gives "DISPLAY=:7".
std::vector<std::string> environmentWith(const std::string& display, const std::string& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        if (entry.starts_with("DISPLAY=") || entry.starts_with("HOME=") || entry.starts_with("XDG_")) continue;
        env.emplace_back(entry);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    if (!home.empty()) {
        env.push_back("HOME=" + home);
        env.push_back("XDG_CONFIG_HOME=" + home + "/config");
        env.push_back("XDG_CACHE_HOME=" + home + "/cache");
    }
    return env;
}

// Index 0 is the read end and 1 the write end, as pipe2 fills them. A pair left at -1 makes spawn
// connect that stream to /dev/null.
struct Pipes {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
};

// Starts argv with its standard streams on the child's ends of pipes, and extraFd, if given, as
// descriptor 3. The parent's copies stay open; closing them is the caller's task.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, Pipes& pipes,
            int extraFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipes.in[0] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, pipes.in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    for (int fd : {1, 2}) {
        const int from = fd == 1 ? pipes.out[1] : pipes.err[1];
        if (from >= 0) {
            posix_spawn_file_actions_adddup2(&actions, from, fd);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
        }
    }
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so strerror gets that value and not errno.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
    return pid;
}

void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Resetting to -1 makes a second call harmless and marks the stream as closed for wait's loop.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Stops pid: SIGTERM, then SIGKILL if it has not ended within a second. Reaps it.
void terminate(pid_t pid) {
    // kill with -1 would signal every process the user may signal, so unset pids must stop here.
    if (pid <= 0) return;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    // A child stopped with SIGSTOP would not act on SIGTERM until continued.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    const bool ended = waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, milliseconds(1000));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

long millisecondsLeft(Clock::time_point end) {
    // Clamped at zero because poll takes a negative timeout as waiting without limit.
    return std::max<long>(0, std::chrono::duration_cast<milliseconds>(end - Clock::now()).count());
}

}  // namespace

XSession::XSession(bool windowManager, bool withServer) {
    signal(SIGPIPE, SIG_IGN);  // a helper that died shows in its exit status, not by ending the tests
    try {
        begin(windowManager, withServer);
    } catch (...) {
        // The destructor does not run when a constructor throws, so whatever begin had started is
        // cleaned up here.
        end();
        throw;
    }
}

void XSession::begin(bool windowManager, bool withServer) {
    char homeTemplate[] = "/tmp/zifferon-e2e-XXXXXX";
    if (!mkdtemp(homeTemplate)) throw std::runtime_error("mkdtemp failed");
    home_ = homeTemplate;
    if (!withServer) return;

    // Xvfb writes the display number it chose to fd 3 once it accepts connections.
    int ready[2];
    makePipe(ready);
    Pipes pipes;
    server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                    environmentWith("", home_), pipes, ready[1]);
    // With the parent's copy closed, an Xvfb that dies ends the read at once instead of using up
    // the ten seconds.
    close(ready[1]);
    std::string number;
    const auto end = Clock::now() + milliseconds(10000);
    // The number may arrive in pieces, so only the newline shows that it is whole: "1" then "2\n"
    // gives ":12".
    while (number.find('\n') == std::string::npos) {
        pollfd fd{ready[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(millisecondsLeft(end))) <= 0) break;
        char buffer[16];
        const ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        terminate(server_);
        throw std::runtime_error("Xvfb did not report a display within 10 s");
    }
    display_ = ":" + number.substr(0, number.find('\n'));

    if (windowManager) {
        // Its messages go to /dev/null: a closed pipe would end it at its first warning.
        Pipes quiet;
        windowManager_ = spawn({"openbox", "--sm-disable"}, environmentWith(display_, home_), quiet);
        if (run({WM_READY}, milliseconds(12000)).code != 0) throw std::runtime_error("openbox did not start within 10 s");
    }
}

XSession::~XSession() { end(); }

void XSession::end() {
    // Newest first, and all before the server, so that programs do not lose their display while
    // they are being ended.
    for (auto pid = started_.rbegin(); pid != started_.rend(); ++pid) terminate(*pid);
    started_.clear();
    terminate(windowManager_);
    terminate(server_);
    windowManager_ = server_ = -1;
    if (!home_.empty()) run({"rm", "-rf", home_}, milliseconds(5000));
    home_.clear();
}

Child XSession::start(const std::vector<std::string>& argv, bool pipeStdin) {
    Pipes pipes;
    if (pipeStdin) makePipe(pipes.in);
    makePipe(pipes.out);
    makePipe(pipes.err);
    Child child;
    child.pid = spawn(argv, environmentWith(display_, home_), pipes);
    started_.push_back(child.pid);
    // The child's ends must be closed here, or reading its output would never reach end of file.
    closeFd(pipes.in[0]);
    closeFd(pipes.out[1]);
    closeFd(pipes.err[1]);
    child.in = pipes.in[1];
    child.out = pipes.out[0];
    child.err = pipes.err[0];
    return child;
}

Finished XSession::wait(Child& child, milliseconds deadline) {
    Finished finished;
    const auto end = Clock::now() + deadline;
    // A child that reads its input to the end can finish only once this end is closed.
    closeFd(child.in);
    // Reads both outputs to their end while waiting, so a chatty child never blocks on a full pipe.
    while (child.out >= 0 || child.err >= 0) {
        // poll skips negative descriptors, so a stream already closed no longer wakes the loop.
        pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(millisecondsLeft(end)));
        if (ready <= 0) break;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? child.out : child.err;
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
    // Closed outputs do not prove that the child has ended, so the rest of the same deadline goes
    // to waiting for its exit.
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(child.pid, &status, WNOHANG) == child.pid; },
                                 milliseconds(millisecondsLeft(end)));
    // After a kill at the deadline, or an end by a signal, finished.exited and finished.code are
    // left as they were initialised.
    if (!ended) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &status, 0);
    } else if (WIFEXITED(status)) {
        finished.exited = true;
        finished.code = WEXITSTATUS(status);
    }
    closeFd(child.out);
    closeFd(child.err);
    // Once reaped, the pid may be given to another process, so end must not find it here.
    started_.erase(std::remove(started_.begin(), started_.end(), child.pid), started_.end());
    child.pid = -1;
    return finished;
}

// The whole input is written before any output is read, so it is meant for short texts that fit in
// the pipe.
Finished XSession::run(const std::vector<std::string>& argv, milliseconds deadline, const std::string& input) {
    Child child = start(argv, true);
    if (!input.empty()) {
        if (write(child.in, input.data(), input.size()) < 0) {
            // the child has gone; its exit status tells why
        }
    }
    return wait(child, deadline);
}

// Reads one byte at a time so that anything after the newline stays in the pipe for the next call.
// A timeout or end of file returns "", dropping a partial line, and looks the same as an empty
// line.
std::string XSession::readLine(const Child& child, milliseconds deadline) {
    std::string line;
    const auto end = Clock::now() + deadline;
    for (;;) {
        pollfd fd{child.out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(millisecondsLeft(end))) <= 0) return "";
        char c;
        if (read(child.out, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
}

void XSession::writeLine(const Child& child, const std::string& line) {
    const std::string text = line + "\n";
    // SIGPIPE is ignored since the constructor, so a helper that has gone shows up here as a
    // failed write.
    if (write(child.in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to a helper");
    }
}

// Ends the child without collecting its output or exit status; wait is the way to get those.
void XSession::stop(Child& child) {
    terminate(child.pid);
    closeFd(child.in);
    closeFd(child.out);
    closeFd(child.err);
    started_.erase(std::remove(started_.begin(), started_.end(), child.pid), started_.end());
    child.pid = -1;
}

}  // namespace zifferon::e2e
