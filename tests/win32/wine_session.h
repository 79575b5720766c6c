// What the Wine tests do with the shared Wine session (wine_session.sh), on the shared real-window support:
// start a program by its PID, wait for its window and its exit with deadlines, stop it by its PID, read
// its client pixels and the clipboard, and count the X bells. It decides nothing about what is right.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "x_client.h"

namespace wine_test {

using std::chrono::milliseconds;
using zifferon::window_support::Clock;

// Reads DIR/session.env into this process's environment; false (and why) when there is no session.
bool joinSession(const std::string& sessionDir, std::string& why);

struct Program {
    pid_t pid = -1;
    std::optional<int> exitCode;  // set once it has ended
};

// Starts argv with standard input from /dev/null and its output appended to logPath. Wine's helper
// processes inherit these, so they never hold the test runner's pipes open.
Program startProgram(const std::vector<std::string>& argv, const std::string& logPath);
// Waits up to the deadline for the program to end; its exit code, or nothing when it is still running.
std::optional<int> waitForExit(Program& program, milliseconds deadline);
// Ends a program that is still running: SIGTERM, then SIGKILL after a second.
void stopProgram(Program& program);

// Runs a tool to its end within the deadline (killed after it) and returns its standard output.
struct ToolResult {
    int exitCode = -1;  // -1: killed at the deadline
    std::string output;
};
ToolResult runTool(const std::vector<std::string>& argv, milliseconds deadline);

// A picture of a window's pixels, 0x00RRGGBB, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The first difference between the top-left width x height of two pictures, or "" when they are equal.
std::string firstDifference(const Picture& got, const Picture& expected, int width, int height);

class XSession {
public:
    XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return client->connected(); }
    // The shared support's connection, for what this class does not wrap.
    zifferon::window_support::XClient& x() { return *client; }
    // The viewable top-level client whose _NET_WM_PID is pid, waited for up to the deadline; None if none.
    Window windowOf(pid_t pid, milliseconds deadline) { return client->windowOf(pid, deadline); }
    bool exists(Window window) { return client->exists(window); }
    std::string textProperty(Window window, const char* name) { return client->textProperty(window, name); }
    std::vector<std::string> atomListProperty(Window window, const char* name) {
        return client->atomListProperty(window, name);
    }
    void size(Window window, int& width, int& height) { client->size(window, width, height); }
    Picture capture(Window window);
    // Bells rung since the session was made, counted from XkbBellNotify events.
    int bells() { return client->bells(); }

private:
    std::unique_ptr<zifferon::window_support::XClient> client;
};

}  // namespace wine_test
