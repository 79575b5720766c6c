// Key-to-pixels probe for bench/key_paint.sh and bench/wine_key_paint.sh: starts the tests' own X server
// without a window manager (the real-window support's) and a desktop session on it (--desktop none, bus or
// orca: desktop_session.h), and for each scale starts PROGRAM and YARDSTICK side by side, the yardstick with
// the face's size at that scale as its two arguments. It then presses keys into
// the two windows in turn, through XTest, each key timed from the press to the first DAMAGE notification of
// the window it went to. The keys alternate a digit (1 to 9 in turn) and BackSpace, so every key changes the
// calculator's display ("1", "0", "2", "0", ...). Prints the median and quartiles of each and the processor
// time each program took over its timed keys, a key (all its threads, from /proc/PID/task/*/schedstat), and
// last the ratios PROGRAM / YARDSTICK of the medians and of the processor time, for each scale.
//
// Options: --scales 1,2 (each sets Xft.dpi to 96 x scale before the programs start; default 1), --keys N
// (timed keys each, default 1000), --warm-up N (untimed keys each first, default 30), --turn N (keys in a
// row to one window before the other's turn, default 1; when N > 1, the focus change is followed by a quiet
// pause, for windows that repaint on activation), --gap MS (pause after each key, default 3), --times FILE
// (every timed key as "<program> <scale> <key> <us> <pressed at>", in the order pressed, the press in
// CLOCK_MONOTONIC microseconds, to line up with a program's own timestamps), --desktop none|bus|orca (default
// none).
// Usage: key_probe [OPTIONS] PROGRAM YARDSTICK
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "process.h"
#include "shell.h"
#include "x_client.h"
#include "x_server.h"

namespace {

using namespace zifferon::window_support;

long long nowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

void pause(int milliseconds) {
    const timespec span = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    nanosleep(&span, nullptr);
}

struct Options {
    std::vector<int> scales{1};
    int keys = 1000, warmUp = 30, turn = 1, gapMs = 3;
    std::string program, yardstick, timesPath;
    DesktopKind desktop = DesktopKind::NoBus;
};

struct Target {
    std::string name;
    pid_t pid = -1;
    Window window = None;
    Damage damage = None;
    int width = 0, height = 0;  // of its window, as the server has it
    int next = 0;               // the index of the next key in the alternation
    int unpainted = 0;          // keys in a row that brought no paint, even when pressed again
    std::vector<long long> times;
    long long processorAtFirstTimedKey = -1;  // its processorNanoseconds then
};

class Probe {
public:
    Probe(Display* display, int damageEvent) : display_(display), damageEvent_(damageEvent) {
        backSpace_ = XKeysymToKeycode(display, XK_BackSpace);
        for (int digit = 1; digit <= 9; ++digit) digits_.push_back(XKeysymToKeycode(display, XK_0 + digit));
    }

    // Waits for a DAMAGE notification of target, up to the deadline; when it came, in microseconds.
    long long waitForPaint(const Target& target, long long deadline) {
        for (;;) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == damageEvent_ &&
                    reinterpret_cast<XDamageNotifyEvent*>(&event)->damage == target.damage) {
                    return nowMicroseconds();
                }
            }
            const long long now = nowMicroseconds();
            if (now >= deadline) return -1;
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(std::min(100LL, (deadline - now) / 1000 + 1)));
        }
    }

    // Lets both windows finish whatever they draw: returns once no paint has come for quietMs.
    void waitForQuiet(int quietMs) {
        long long last = nowMicroseconds();
        while (nowMicroseconds() - last < quietMs * 1000LL) {
            XSync(display_, False);
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == damageEvent_) last = nowMicroseconds();
            }
            pause(10);
        }
    }

    // Gives target the keyboard as a window manager would: the X focus, and WM_TAKE_FOCUS for a window that
    // takes it itself (Wine's windows move the foreground only then, and Wine sends keys to the foreground).
    void focus(const Target& target) {
        XSetInputFocus(display_, target.window, RevertToPointerRoot, CurrentTime);
        Atom* protocols = nullptr;
        int count = 0;
        const Atom takeFocus = XInternAtom(display_, "WM_TAKE_FOCUS", False);
        if (XGetWMProtocols(display_, target.window, &protocols, &count)) {
            if (std::find(protocols, protocols + count, takeFocus) != protocols + count) {
                XEvent message{};
                message.xclient.type = ClientMessage;
                message.xclient.window = target.window;
                message.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
                message.xclient.format = 32;
                message.xclient.data.l[0] = static_cast<long>(takeFocus);
                message.xclient.data.l[1] = CurrentTime;
                XSendEvent(display_, target.window, False, NoEventMask, &message);
            }
            XFree(protocols);
        }
        XSync(display_, False);
    }

    // One key into target, timed from the press to its window's first paint after it; -1 when no paint came
    // within a second. Only a painted key moves target on to the next key of the alternation.
    long long pressKey(Target& target) {
        const unsigned keycode = target.next % 2 ? backSpace_ : digits_[static_cast<std::size_t>(target.next / 2 % 9)];
        XSync(display_, False);
        while (XPending(display_)) {  // paints of the last key that came late are not this key's
            XEvent stale;
            XNextEvent(display_, &stale);
        }
        const long long pressed = nowMicroseconds();
        lastPressed = pressed;
        XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
        XFlush(display_);
        const long long painted = waitForPaint(target, pressed + 1'000'000);
        XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
        XSync(display_, False);
        if (painted < 0) return -1;
        ++target.next;
        return painted - pressed;
    }

    long long lastPressed = 0;  // when the last key was pressed, CLOCK_MONOTONIC microseconds

private:
    Display* display_;
    int damageEvent_;
    unsigned backSpace_;
    std::vector<unsigned> digits_;
};

void setDpi(Display* display, int dpi) {
    const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(display, False);
}

double percentile(std::vector<long long> values, double at) {
    std::sort(values.begin(), values.end());
    const double position = at * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return static_cast<double>(values[below]) +
           (position - static_cast<double>(below)) * static_cast<double>(values[above] - values[below]);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = i + 1 < argc;
        if (arg == "--scales" && valued) {
            options.scales.clear();
            for (const char* at = argv[++i]; *at;) {
                char* end = nullptr;
                const long scale = std::strtol(at, &end, 10);
                if (end == at || scale < 1 || scale > 8 || (*end && *end != ',')) {
                    throw std::invalid_argument("--scales takes numbers from 1 to 8, with commas between");
                }
                options.scales.push_back(static_cast<int>(scale));
                at = *end ? end + 1 : end;
            }
        } else if (arg == "--keys" && valued) {
            options.keys = std::atoi(argv[++i]);
        } else if (arg == "--warm-up" && valued) {
            options.warmUp = std::atoi(argv[++i]);
        } else if (arg == "--turn" && valued) {
            options.turn = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--gap" && valued) {
            options.gapMs = std::atoi(argv[++i]);
        } else if (arg == "--times" && valued) {
            options.timesPath = argv[++i];
        } else if (arg == "--desktop" && valued) {
            if (!desktopKindNamed(argv[++i], options.desktop)) {
                throw std::invalid_argument("--desktop takes none, bus or orca");
            }
        } else {
            programs.push_back(arg);
        }
    }
    if (programs.size() != 2 || options.keys < 1 || options.scales.empty()) {
        throw std::invalid_argument(
            "usage: key_probe [--scales 1,2] [--keys N] [--warm-up N] [--turn N] [--gap MS] [--times FILE] "
            "[--desktop none|bus|orca] PROGRAM YARDSTICK");
    }
    options.program = programs[0];
    options.yardstick = programs[1];
    return options;
}

// Starts both programs at scale, finds their windows and waits for their first paints.
void startBoth(XClient& client, const Environment& environment, int scale, Target& program, Target& yardstick) {
    const std::string width = std::to_string(zifferon::FACE_WIDTH * scale),
                      height = std::to_string(zifferon::FACE_HEIGHT * scale);
    program.pid = spawn({program.name}, environment, {});
    yardstick.pid = spawn({yardstick.name, width, height}, environment, {});
    for (Target* target : {&program, &yardstick}) {
        target->window = client.windowOf(target->pid, milliseconds(20000));
        if (target->window == None) throw std::runtime_error(target->name + " showed no window within 20 s");
        target->damage = XDamageCreate(client.raw(), target->window, XDamageReportRawRectangles);
        client.size(target->window, target->width, target->height);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::invalid_argument& usage) {
        std::fprintf(stderr, "key_probe: %s\n", usage.what());
        return 2;
    }
    try {
        XServer server(ServerOptions{.windowManager = false});
        XClient client(server.display());
        Display* display = client.raw();
        int damageEvent, damageError, major, minor, xtestEvent, xtestError;
        if (!client.connected() || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
            !XDamageQueryVersion(display, &major, &minor) ||
            !XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) {
            std::fprintf(stderr, "key_probe: no display with DAMAGE and XTEST\n");
            return 1;
        }
        damageEvent += XDamageNotify;
        const DesktopSession session(server.display(), options.desktop);
        const Environment& environment = session.environment();
        FILE* times = options.timesPath.empty() ? nullptr : std::fopen(options.timesPath.c_str(), "w");
        std::vector<std::string> ratios;
        std::printf("%-14s %5s %9s %11s %11s %11s %6s %12s\n", "program", "scale", "window", "median us", "25% us",
                    "75% us", "keys", "cpu us/key");
        for (const int scale : options.scales) {
            setDpi(display, 96 * scale);
            Target program, yardstick;
            program.name = options.program;
            yardstick.name = options.yardstick;
            // Both end with this scale's turn, also when it fails.
            struct Stop {
                Target &a, &b;
                ~Stop() {
                    terminate(a.pid);
                    terminate(b.pid);
                }
            } stop{program, yardstick};
            startBoth(client, environment, scale, program, yardstick);
            Probe probe(display, damageEvent);
            probe.waitForQuiet(300);
            Target* targets[2] = {&program, &yardstick};
            const int total = options.warmUp + options.keys;
            int lost = 0;
            for (int start = 0; start < total; start += options.turn) {
                for (Target* target : targets) {
                    probe.focus(*target);
                    if (options.turn > 1) probe.waitForQuiet(100);
                    for (int key = start; key < std::min(total, start + options.turn); ++key) {
                        if (key == options.warmUp) target->processorAtFirstTimedKey = processorNanoseconds(target->pid);
                        long long time = probe.pressKey(*target);
                        // A key that brought no paint went elsewhere (Wine sometimes leaves the foreground
                        // with neither window after a focus change): focus again and press it again.
                        for (int retry = 0; time < 0 && retry < 3; ++retry) {
                            ++lost;
                            probe.focus(*target);
                            probe.waitForQuiet(200);
                            time = probe.pressKey(*target);
                        }
                        if (time < 0) {
                            ++target->next;
                            if (++target->unpainted == 10) {
                                throw std::runtime_error(baseName(target->name) + " painted none of 10 keys in a row");
                            }
                        } else {
                            target->unpainted = 0;
                        }
                        if (time >= 0 && key >= options.warmUp) {
                            target->times.push_back(time);
                            if (times) {
                                std::fprintf(times, "%s %d %d %lld %lld\n", baseName(target->name).c_str(), scale,
                                             key - options.warmUp, time, probe.lastPressed);
                            }
                        }
                        pause(options.gapMs);
                    }
                }
            }
            if (lost > 0) {
                std::fprintf(stderr,
                             "key_probe: %d presses at scale %d brought no paint within 1 s and were pressed again\n",
                             lost, scale);
            }
            if (program.times.empty() || yardstick.times.empty()) {
                std::fprintf(stderr, "key_probe: no key was painted at scale %d\n", scale);
                return 1;
            }
            // What each took for its timed keys, once it has drawn the last of them.
            probe.waitForQuiet(100);
            double processor[2];
            for (int i = 0; i < 2; ++i) {
                Target& target = *targets[i];
                const long long now = processorNanoseconds(target.pid);
                processor[i] = now < 0 || target.processorAtFirstTimedKey < 0
                                   ? -1.0
                                   : static_cast<double>(now - target.processorAtFirstTimedKey) / 1000.0 /
                                         static_cast<double>(options.keys);
                const std::string size = std::to_string(target.width) + "x" + std::to_string(target.height);
                std::printf("%-14s %5d %9s %11.0f %11.0f %11.0f %6zu %12.1f\n", baseName(target.name).c_str(), scale,
                            size.c_str(), percentile(target.times, 0.5), percentile(target.times, 0.25),
                            percentile(target.times, 0.75), target.times.size(), processor[i]);
            }
            char ratio[96];
            std::snprintf(ratio, sizeof ratio, "%.2f at scale %d (processor %.2f)",
                          percentile(program.times, 0.5) / percentile(yardstick.times, 0.5), scale,
                          processor[0] / processor[1]);
            ratios.push_back(ratio);
        }
        std::string last = "ratio " + baseName(options.program) + " / " + baseName(options.yardstick) + ":";
        for (std::size_t i = 0; i < ratios.size(); ++i) last += (i ? ", " : " ") + ratios[i];
        std::printf("%s\n", last.c_str());
        if (times) std::fclose(times);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "key_probe: %s\n", failure.what());
        return 1;
    }
}
