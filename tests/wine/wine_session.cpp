/*
 * Runs programs under a prepared Wine session and observes their windows through Xlib. The
 * session's variables go into this process's own environment first, because both the spawned
 * children and the X connection take their display from there, so joining comes before everything
 * else. Programs are started without waiting and then polled or stopped through a record of pid
 * and exit code, while short tools run to their end with their output collected. Windows are found
 * by the process id they carry, then read for properties, size, pixels and bells. Waits with a
 * deadline are polling loops against one fixed end time.
 */
#include "wine_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace wine_test {

namespace {

// The pointers borrow the strings of argv, which must outlive the result and stay unchanged. The
// closing null is what the spawn call needs to find the end.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

// Reaps pid if it has ended; its exit code (128 + signal when killed), or nothing.
std::optional<int> reap(pid_t pid, int flags) {
    int status = 0;
    // With WNOHANG a program still running makes waitpid return 0, which differs from pid and so
    // gives nothing.
    if (waitpid(pid, &status, flags) != pid) return std::nullopt;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program killed by SIGKILL, signal 9, gives 137.
    return 128 + WTERMSIG(status);
}

}  // namespace

bool joinSession(const std::string& sessionDir, std::string& why) {
    std::ifstream env(sessionDir + "/session.env");
    if (!env) {
        why = "no Wine session in " + sessionDir + " (Wine or Xvfb missing, see the wine_session_start test)";
        return false;
    }
    std::string line;
    while (std::getline(env, line)) {
        const auto equals = line.find('=');
        // Splits at the first equals sign, so a value may contain more of them: A=b=c sets A to
        // b=c. Lines without one are skipped, and the final 1 replaces a variable that is already
        // set.
        if (equals != std::string::npos) setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
    return true;
}

Program startProgram(const std::vector<std::string>& argv, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending lets several programs of one test share a log without overwriting each other. The
    // next action sends stderr to the same place, so it has to follow this one.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Program program;
    std::vector<char*> args = argvOf(argv);
    // A pid of -1 marks a failed start. Waiting and stopping both test for a positive pid, which
    // matters because kill with -1 would signal every process it may reach.
    if (posix_spawnp(&program.pid, args[0], &actions, nullptr, args.data(), environ) != 0) program.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return program;
}

std::optional<int> waitForExit(Program& program, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!program.exitCode && program.pid > 0) {
        // A child can be reaped only once, so the code is kept in program and later calls return
        // it without waiting. Reaping comes before the deadline test, so even a zero deadline
        // looks once.
        program.exitCode = reap(program.pid, WNOHANG);
        if (program.exitCode || Clock::now() >= end) break;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return program.exitCode;
}

void stopProgram(Program& program) {
    if (program.pid <= 0 || program.exitCode) return;
    kill(program.pid, SIGTERM);
    if (waitForExit(program, milliseconds(1000))) return;
    // SIGKILL cannot be caught or ignored, so the wait that follows may block without a deadline.
    kill(program.pid, SIGKILL);
    program.exitCode = reap(program.pid, 0);
}

// Collects stdout only; stderr stays that of the test process. One deadline covers both reading
// the output and waiting for the exit, and a tool that overruns it is stopped and reported as -1.
ToolResult runTool(const std::vector<std::string>& argv, milliseconds deadline) {
    ToolResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    std::vector<char*> args = argvOf(argv);
    const bool started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own writing end, or the read below would never see the end of the
    // output.
    close(out[1]);
    if (!started) {
        close(out[0]);
        return result;
    }
    const auto end = Clock::now() + deadline;
    bool open = true;
    while (open) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd ready{out[0], POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time left, computed afresh,
        // decides whether to stop.
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) open = false;
        else result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    Program tool{pid, std::nullopt};
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    // The time left may be negative by now; raised to 0 it still allows one look, so a tool that
    // has just ended keeps its real exit code.
    if (auto code = waitForExit(tool, std::max(left, milliseconds(0)))) {
        result.exitCode = *code;
    } else {
        stopProgram(tool);
        result.exitCode = -1;
    }
    return result;
}

// Compares only the top left width x height pixels, so either picture may be larger. An empty
// result means they are equal; otherwise it gives the count and the first difference, row by row
// from the top.
std::string firstDifference(const Picture& got, const Picture& expected, int width, int height) {
    if (got.width < width || got.height < height || expected.width < width || expected.height < height) {
        return "pictures of " + std::to_string(got.width) + "x" + std::to_string(got.height) + " and " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height) + " are smaller than " +
               std::to_string(width) + "x" + std::to_string(height);
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (got.at(x, y) == expected.at(x, y)) continue;
            if (differing++ == 0) {
                char text[120];
                std::snprintf(text, sizeof text, "first at (%d, %d): %06X, expected %06X", x, y, got.at(x, y),
                              expected.at(x, y));
                first = text;
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, " + first;
}

XSession::XSession() {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &opcode, &xkbEventBase, &error, &major, &minor)) {
        XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    }
    // Makes sure the server has handled the bell selection before the constructor returns, so that
    // a bell rung by another client right afterwards is reported here.
    XSync(display, False);
}

XSession::~XSession() {
    if (display) XCloseDisplay(display);
}

Atom XSession::atom(const char* name) { return XInternAtom(display, name, False); }

// Searches depth first below the given window, since a window manager may put a program's window
// inside a frame of its own. A window with the right pid that is not viewable is passed over, but
// its children are still searched.
Window XSession::findByPid(Window under, unsigned long pid, Atom pidAtom) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // Xlib hands back 32-bit property items as an array of unsigned long, whatever the size of
        // long, hence the cast below.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && *reinterpret_cast<unsigned long*>(data) == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (data) XFree(data);
        if (found == None) found = findByPid(children[i], pid, pidAtom);
    }
    if (children) XFree(children);
    return found;
}

Window XSession::windowOf(pid_t pid, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    const Atom pidAtom = atom("_NET_WM_PID");
    for (;;) {
        const Window found = findByPid(DefaultRootWindow(display), static_cast<unsigned long>(pid), pidAtom);
        if (found != None || Clock::now() >= end) return found;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

namespace {
// An Xlib error handler is a plain function for the whole process, so its finding travels through
// this variable.
bool windowMissing = false;
int noteMissing(Display*, XErrorEvent*) {
    windowMissing = true;
    return 0;
}
}  // namespace

bool XSession::exists(Window window) {
    windowMissing = false;
    auto previous = XSetErrorHandler(noteMissing);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // Errors must arrive while noteMissing is still installed, because Xlib's default handler ends
    // the process.
    XSync(display, False);
    XSetErrorHandler(previous);
    return !windowMissing;
}

std::string XSession::textProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so up to 4096 bytes are read. Any property type is accepted
    // as long as its items are bytes.
    if (XGetWindowProperty(display, window, atom(name), 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), items);
    }
    if (data) XFree(data);
    return text;
}

std::vector<std::string> XSession::atomListProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display, window, atom(name), 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            char* atomName = XGetAtomName(display, atoms[i]);
            names.emplace_back(atomName ? atomName : "");
            if (atomName) XFree(atomName);
        }
    }
    if (data) XFree(data);
    return names;
}

void XSession::size(Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
}

Picture XSession::capture(Window window) {
    Picture picture;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return picture;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // Moves the masked bits down to bit 0: with mask 0xFF00, pixel 0x123456 gives 0x3400, and
        // shifted by 8 that is 0x34.
        return static_cast<std::uint32_t>((pixel & mask) >> std::countr_zero(mask)) & 0xFFu;
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Stored row by row as 0xRRGGBB whatever the server's own channel order, so pictures
            // compare directly.
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] =
                channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return picture;
}

// Returns a running total that is not reset here, so callers compare two readings. The sync first
// brings in events the server has already sent; events other than bells are taken off the queue
// and dropped.
int XSession::bells() {
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // All Xkb events share one event type, and the kind is told by xkb_type.
        if (event.type == xkbEventBase && reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify) {
            ++bellCount;
        }
    }
    return bellCount;
}

}  // namespace wine_test
