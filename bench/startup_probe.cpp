// Start-up probe for bench/startup.sh: starts the tests' own X server without a window manager (the
// real-window support's), then runs each program given once to warm up and RUNS times in turn, printing
// "<program> <exec to mapped us> <exec to first paint us> <rss kB>" a run. Mapped is the MapNotify of its
// top-level window; first paint is the last drawing the server reports on the screen before it stays quiet
// for 300 ms, so a program that draws its picture in many steps is timed to its last step. RSS is read from
// /proc once the picture is complete. With --resource-text BYTES the server's resource text is that many
// bytes of filler lines with Xft.dpi: 192 at its very end, as a desktop with a huge resource database gives
// it. Usage: startup_probe [--resource-text BYTES] RUNS PROGRAM...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include "x_server.h"

namespace {

long long nowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

long residentKilobytes(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kilobytes = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kilobytes;
}

using namespace zifferon::window_support;

struct Run {
    long long mapped, painted;
    long rss;
};

// One start of program on display; false when it was not mapped and painted within 10 s.
bool measure(Display* display, int damageEvent, const std::string& program, const Environment& environment,
             Run& run) {
    while (XPending(display)) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
    const long long start = nowMicroseconds();
    const pid_t child = spawn({program}, environment, {});
    long long mapped = -1;
    long long lastDamage = -1;
    const long long deadline = start + 10'000'000;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && mapped < 0) mapped = nowMicroseconds();
            if (event.type == damageEvent) lastDamage = nowMicroseconds();
        }
        const long long now = nowMicroseconds();
        if (now > deadline) break;
        if (mapped >= 0 && lastDamage >= mapped && now - lastDamage > 300'000) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    run = {mapped - start, lastDamage - start, residentKilobytes(child)};
    terminate(child);
    XSync(display, False);
    return mapped >= 0 && lastDamage >= mapped;
}

// The resource text of bytes filler bytes and the Xft.dpi line, set as xrdb would, in pieces well inside
// the largest request a server takes.
void setResourceText(Display* display, std::size_t bytes) {
    std::string text;
    for (unsigned long line = 0; text.size() < bytes; ++line) {
        text += "Bench.filler.line" + std::to_string(line) + ".resource:\tsome value of no meaning\n";
    }
    text += "Xft.dpi:\t192\n";
    constexpr std::size_t PIECE = 256 * 1024;
    for (std::size_t at = 0; at < text.size(); at += PIECE) {
        const std::size_t length = std::min(PIECE, text.size() - at);
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        at == 0 ? PropModeReplace : PropModeAppend,
                        reinterpret_cast<const unsigned char*>(text.data() + at), static_cast<int>(length));
    }
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t resourceText = 0;
    if (argc > 2 && std::strcmp(argv[1], "--resource-text") == 0) {
        resourceText = std::strtoul(argv[2], nullptr, 10);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_probe [--resource-text BYTES] RUNS PROGRAM...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    try {
        XServer server(ServerOptions{.windowManager = false});
        Display* display = XOpenDisplay(server.display().c_str());
        int damageEvent, damageError, major, minor;
        if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError) ||
            !XDamageQueryVersion(display, &major, &minor)) {
            std::fprintf(stderr, "startup_probe: no display with DAMAGE\n");
            return 1;
        }
        damageEvent += XDamageNotify;
        if (resourceText > 0) setResourceText(display, resourceText);
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
        XDamageCreate(display, root, XDamageReportRawRectangles);  // one event for each drawing request
        XSync(display, False);
        const Environment environment = sessionEnvironment(server.display(), "");
        // One warm-up run each, so the first measured run does not pay for a cold page cache.
        for (int round = -1; round < runs; ++round) {
            for (int i = 2; i < argc; ++i) {
                Run run;
                if (!measure(display, damageEvent, argv[i], environment, run)) {
                    std::fprintf(stderr, "startup_probe: %s was not mapped and painted within 10 s\n", argv[i]);
                    XCloseDisplay(display);
                    return 1;
                }
                if (round >= 0) std::printf("%s %lld %lld %ld\n", argv[i], run.mapped, run.painted, run.rss);
            }
        }
        XCloseDisplay(display);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup_probe: %s\n", failure.what());
        return 1;
    }
}
