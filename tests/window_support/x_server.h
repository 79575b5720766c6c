// The tests' own X server: an Xvfb on a free display (it names the display on a pipe with -displayfd once
// it accepts clients), optionally with openbox on it, each started and stopped by its process id, under a
// home folder of their own. For several monitors, an Xephyr with one screen for each, joined by Xinerama,
// runs in that Xvfb (Xvfb's own screens all report themselves at 0, 0), and the tests see the Xephyr.
// Also the one rule for when a window manager is up: it has answered a frame extents request, asked again
// every 100 ms since a request sent before it listens is lost (that it has announced itself on the root
// window is not enough: openbox announces before it takes requests).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "process.h"

namespace zifferon::window_support {

struct Monitor {
    int width, height;
};

struct ServerOptions {
    int width = 1024, height = 768, depth = 24;
    bool windowManager = true;
    // Not empty: an Xephyr whose screens, side by side, are these, joined by Xinerama; randr false leaves
    // RandR out of it, so that only Xinerama tells of the monitors.
    std::vector<Monitor> monitors{};
    bool randr = true;
};

class XServer {
public:
    explicit XServer(const ServerOptions& options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    const std::string& home() const { return home_; }
    pid_t serverPid() const { return server_; }
    pid_t windowManagerPid() const { return windowManager_; }
    // DISPLAY, HOME and the XDG folders of this session, replacing the caller's.
    Environment environment() const;

private:
    void stop();
    std::string display_, home_;
    pid_t server_ = -1, nested_ = -1, windowManager_ = -1;
};

// A temporary folder to be a session's home; removed with removeHome.
std::string makeHome();
void removeHome(const std::string& home);
// The environment of a session on display with home (either may be empty: left out).
Environment sessionEnvironment(const std::string& display, const std::string& home);

// True once the window manager of display answers requests, waited for up to the deadline.
bool waitForWindowManager(Display* display, milliseconds deadline);

// What a real-window test needs that this machine lacks, for it to skip with: "" when PATH has every
// program the tests run on their server (Xvfb, openbox, xdotool, xclip, xprop, xwininfo, xkill) and those
// in more; else one line naming each missing program and its Debian package. In a test's SetUp:
//   if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
// A distribution's build machine has none of them; the tests skip there rather than fail.
std::string missingPrograms(const std::vector<std::string>& more = {});

}  // namespace zifferon::window_support
