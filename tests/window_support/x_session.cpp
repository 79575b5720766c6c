/*
 * Runs a test's programs in one session and keeps the pids of those still to be stopped. start()
 * records a pid, and wait() or stop() takes it out again once the child is dealt with; whatever
 * remains is terminated by end(). Without a server the session owns its home folder, otherwise the
 * XServer does.
 */
#include "x_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace zifferon::window_support {

XSession::XSession(bool windowManager, bool withServer, int depth) {
    if (withServer) {
        server_ = std::make_unique<XServer>(ServerOptions{.depth = depth, .windowManager = windowManager});
        display_ = server_->display();
        home_ = server_->home();
    } else {
        home_ = makeHome();
    }
}

// Relies on server_ being declared before display_ and home_, since members are initialized in
// declaration order.
XSession::XSession(const ServerOptions& options)
    : server_(std::make_unique<XServer>(options)), display_(server_->display()), home_(server_->home()) {}

XSession::~XSession() { end(); }

// Stops the newest child first, and all of them before the server goes, so they do not lose their
// display while running. The home is removed here only when no XServer will do it.
void XSession::end() {
    for (auto pid = started_.rbegin(); pid != started_.rend(); ++pid) terminate(*pid);
    started_.clear();
    if (!server_) removeHome(home_);
    server_.reset();
}

Environment XSession::environment() const { return sessionEnvironment(display_, home_); }

pid_t XSession::serverPid() const { return server_ ? server_->serverPid() : -1; }

Child XSession::start(const std::vector<std::string>& argv, bool pipeStdin, const std::vector<int>& blockedSignals) {
    Streams streams = onPipes(pipeStdin ? NEW_PIPE : -1, NEW_PIPE, NEW_PIPE);
    streams.blockedSignals = blockedSignals;
    const Child child = spawnPiped(argv, environment(), streams);
    started_.push_back(child.pid);
    return child;
}

Finished XSession::wait(Child& child, milliseconds deadline) {
    // Gives the child end of file on its input, without which a program that reads to the end
    // would run until the deadline.
    closeFd(child.in);
    Finished finished = collect(child.pid, child.out, child.err, deadline);
    // Forgotten once collected, so that end() does not signal a pid the system may have reused.
    started_.erase(std::remove(started_.begin(), started_.end(), child.pid), started_.end());
    child.pid = -1;
    return finished;
}

Finished XSession::run(const std::vector<std::string>& argv, milliseconds deadline, const std::string& input) {
    Child child = start(argv, true);
    writeAll(child.in, input);  // false: the child has gone; its exit status tells why
    return wait(child, deadline);
}

// Reads byte by byte, so that output after the newline stays in the pipe for the next call or for
// wait(). The deadline covers the whole line. A timeout or end of file drops a partial line and
// returns "", just as an empty line does.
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
    // A short write counts as a failure too, so a helper is never left with half a line unnoticed.
    if (write(child.in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to a helper");
    }
}

void XSession::stop(Child& child) {
    terminate(child.pid);
    closeFd(child.in);
    closeFd(child.out);
    closeFd(child.err);
    started_.erase(std::remove(started_.begin(), started_.end(), child.pid), started_.end());
    child.pid = -1;
}

}  // namespace zifferon::window_support
