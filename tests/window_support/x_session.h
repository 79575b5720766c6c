// One X session of the tests' own: an Xvfb (x_server.h) with openbox on it, or no server at all, and the
// processes a test runs there with their standard streams on pipes (process.h). Every wait has a deadline and
// every process started is stopped by its PID when the session ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "x_server.h"

namespace zifferon::window_support {

// A process started with its standard streams on pipes.
using Child = Piped;

class XSession {
public:
    // withServer false: no X server and no DISPLAY, for the start without a display. depth: bits a pixel.
    explicit XSession(bool windowManager = true, bool withServer = true, int depth = 24);
    // A server made as options say (several monitors, for one).
    explicit XSession(const ServerOptions& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    // The X server's process, for a test that freezes or ends it; -1 without a server.
    pid_t serverPid() const;

    // Starts argv with DISPLAY set, and blockedSignals blocked; the session stops it when it ends.
    Child start(const std::vector<std::string>& argv, bool pipeStdin = false,
                const std::vector<int>& blockedSignals = {});
    // Runs argv to its end, or kills it at the deadline.
    Finished run(const std::vector<std::string>& argv, milliseconds deadline = milliseconds(30000),
                 const std::string& input = "");
    // Waits for a started child to end, killing it at the deadline.
    Finished wait(Child& child, milliseconds deadline);
    // Reads one line from the child's standard output, or returns "" at the deadline.
    std::string readLine(const Child& child, milliseconds deadline);
    void writeLine(const Child& child, const std::string& line);
    void stop(Child& child);

private:
    Environment environment() const;
    void end();
    std::unique_ptr<XServer> server_;
    std::string display_, home_;
    std::vector<pid_t> started_;
};

}  // namespace zifferon::window_support
