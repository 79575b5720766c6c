#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace zifferon::window_support {

namespace {

// Each program the tests may start, and the Debian package that has it.
constexpr struct {
    const char* program;
    const char* package;
} PROGRAM_PACKAGES[] = {
    {"Xvfb", "xvfb"},       {"openbox", "openbox"},         {"xdotool", "xdotool"}, {"xclip", "xclip"},
    {"xprop", "x11-utils"}, {"xwininfo", "x11-utils"},      {"xkill", "x11-utils"}, {"Xephyr", "xserver-xephyr"},
    {"orca", "orca"},       {"dbus-daemon", "dbus-daemon"}, {"python3", "python3"},
};

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::string folder(folders.substr(0, colon));
        folders.remove_prefix(std::min(colon + 1, folders.size()));
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

std::string missingPrograms(const std::vector<std::string>& more) {
    std::vector<std::string> wanted = {"Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo", "xkill"};
    wanted.insert(wanted.end(), more.begin(), more.end());
    std::string missing;
    for (const std::string& program : wanted) {
        if (onPath(program)) continue;
        std::string package = "unknown";
        for (const auto& known : PROGRAM_PACKAGES) {
            if (program == known.program) package = known.package;
        }
        missing += (missing.empty() ? "" : ", ") + program + " (Debian package " + package + ")";
    }
    if (missing.empty()) return "";
    return "not installed: " + missing + "; tools/install-deps installs them";
}

std::string makeHome() {
    // An array rather than a pointer to the literal, because mkdtemp writes the chosen name over
    // the X's.
    char name[] = "/tmp/zifferon-window-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    return name;
}

void removeHome(const std::string& home) {
    // The prefix check keeps rm -rf away from an empty path or any folder that makeHome did not
    // name.
    if (home.rfind("/tmp/zifferon-window-", 0) == 0) runTool({"rm", "-rf", home}, milliseconds(5000));
}

Environment sessionEnvironment(const std::string& display, const std::string& home) {
    Environment environment;
    // Unset even when nothing replaces them, so a session with an empty display does not inherit
    // the caller's DISPLAY.
    environment.unset = {"DISPLAY", "HOME", "XDG_"};
    if (!display.empty()) environment.set.push_back("DISPLAY=" + display);
    if (!home.empty()) {
        environment.set.push_back("HOME=" + home);
        environment.set.push_back("XDG_CONFIG_HOME=" + home + "/config");
        environment.set.push_back("XDG_CACHE_HOME=" + home + "/cache");
    }
    return environment;
}

bool waitForWindowManager(Display* display, milliseconds deadline) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    // Selected before the first request, so that the property change which answers it cannot be
    // missed. The window is never mapped; the request needs only its id.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    bool answered = false;
    const auto end = Clock::now() + deadline;
    while (!answered && Clock::now() < end) {
        // Sent to the root window with the substructure masks, since that is where a window
        // manager listens for client messages.
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &request);
        XFlush(display);
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: after a timeout the loop finds no events and sends the request
        // again, until the deadline.
        poll(&connection, 1, 100);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == extents) answered = true;
        }
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    return answered;
}

namespace {

// Starts an X server with -displayfd 3 after argv; its pid, and its display once it accepts clients. The
// server writes the display number when it is ready, so the wait is for that; the bound is only for a
// server that fails without ending.
pid_t startServer(std::vector<std::string> argv, const Environment& environment, std::string& display) {
    int ready[2];
    // Close-on-exec keeps both ends from leaking into other programs. The server gets the write
    // end through streams.extra, which spawn has to place at descriptor 3 to match -displayfd.
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    argv.insert(argv.begin() + 1, {"-displayfd", "3"});
    Streams streams;
    streams.extra = ready[1];
    const pid_t pid = spawn(argv, environment, streams);
    // With this copy closed, a server that exits early causes end of file, so read returns 0 and
    // the loop ends without using up the 60 seconds.
    close(ready[1]);
    std::string number;
    const auto end = Clock::now() + milliseconds(60000);
    // The number may arrive in pieces, so only the newline shows that it is complete: "1" and then
    // "2\n" gives ":12". A timeout, an end of file or a read error leaves the loop without one and
    // is handled below.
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
        terminate(pid);
        throw std::runtime_error(argv[0] + " did not report a display");
    }
    display = ":" + number.substr(0, number.find('\n'));
    return pid;
}

}  // namespace

XServer::XServer(const ServerOptions& options) {
    signal(SIGPIPE, SIG_IGN);  // a helper that died shows in its exit status, not by ending the tests
    // The destructor does not run for an object whose constructor throws, so the catch block has
    // to clean up itself.
    try {
        home_ = makeHome();
        int width = options.width, height = options.height;
        if (!options.monitors.empty()) {
            // The Xvfb must hold all the monitors side by side: 800x600 and 1024x768 need
            // 1824x768.
            width = height = 0;
            for (const Monitor& m : options.monitors) {
                width += m.width;
                height = std::max(height, m.height);
            }
        }
        const std::string screen =
            std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(options.depth);
        server_ = startServer({"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                              sessionEnvironment("", home_), display_);
        if (!options.monitors.empty()) {
            std::vector<std::string> argv = {"Xephyr", "+xinerama", "-nolisten", "tcp", "-noreset"};
            for (const Monitor& m : options.monitors) {
                argv.insert(argv.end(), {"-screen", std::to_string(m.width) + "x" + std::to_string(m.height)});
            }
            if (!options.randr) argv.insert(argv.end(), {"-extension", "RANDR"});
            // The Xephyr's windows are on the Xvfb; from here on the tests see only the Xephyr.
            nested_ = startServer(argv, sessionEnvironment(display_, home_), display_);
        }
        if (!options.windowManager) return;

        // Its messages go to /dev/null: a closed pipe would end it at its first warning.
        windowManager_ = spawn({"openbox", "--sm-disable"}, environment(), {});
        Display* connection = XOpenDisplay(display_.c_str());
        if (!connection) throw std::runtime_error("cannot open the display " + display_);
        const bool up = waitForWindowManager(connection, milliseconds(60000));
        XCloseDisplay(connection);
        if (!up) throw std::runtime_error("openbox did not take requests within 60 s");
    } catch (...) {
        stop();
        throw;
    }
}

XServer::~XServer() { stop(); }

// Clients end before the server they are connected to, and the home goes last because the
// processes use it. Processes that were never started are passed as -1, which terminate has to
// accept.
void XServer::stop() {
    terminate(windowManager_);
    terminate(nested_);
    terminate(server_);
    windowManager_ = nested_ = server_ = -1;
    if (!home_.empty()) removeHome(home_);
    home_.clear();
}

Environment XServer::environment() const { return sessionEnvironment(display_, home_); }

}  // namespace zifferon::window_support
