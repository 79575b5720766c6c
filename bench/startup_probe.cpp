// Start-up probe for bench/startup.sh: starts the tests' own X server without a window manager (the
// real-window support's) and a desktop session on it (desktop_session.h: no session bus, a session bus whose
// accessibility launcher the bus starts, or that bus with Orca), then runs each program given once to warm
// up and RUNS times in turn, printing "<program> <exec to mapped us> <exec to first paint us> <rss kB>
// <pss kB> <private clean kB> <private dirty kB>" a run. Mapped is the MapNotify of its top-level window;
// first paint is the last drawing the server reports on the screen before it stays quiet for 300 ms, so a
// program that draws its picture in many steps is timed to its last step. Memory is read from
// /proc/PID/smaps_rollup once the picture is complete and the window has been up for the settling time
// (--settle MS, 1500 unless given), so that what a program does after its first paint is counted. Each
// program is started as a desktop's menu starts it, with a startup notification id (DESKTOP_STARTUP_ID). With
// --round-trips LIB (tests/window_support/round_trips.cpp) each program then runs once more with it loaded,
// untimed, and "trips <program> <before the map> <from the map to the first paint>" follows: the round trips
// from the display's opening (XOpenDisplay's own, the same for every Xlib program, left out) to the map and
// from there to the first picture. With --resource-text BYTES the server's resource text is that many bytes
// of filler lines with Xft.dpi: 192 at its very end, as a desktop with a huge resource database gives it.
// Usage: startup_probe [--resource-text BYTES] [--desktop none|bus|orca] [--settle MS] [--round-trips LIB]
//        RUNS PROGRAM...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include "desktop_session.h"
#include "round_trip_log.h"
#include "x_server.h"

namespace {

long long nowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// A process's memory as the system counts it: what it has resident, its proportional share of what it shares,
// and what is its alone.
struct Memory {
    long rss = -1, pss = -1, privateClean = -1, privateDirty = -1;
};

Memory memoryOf(pid_t pid) {
    Memory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string field;
    long kilobytes;
    std::string unit;
    while (rollup >> field) {
        if (field.back() != ':' || !(rollup >> kilobytes >> unit)) {
            rollup.clear();
            rollup.ignore(4096, '\n');
            continue;
        }
        if (field == "Rss:") memory.rss = kilobytes;
        if (field == "Pss:") memory.pss = kilobytes;
        if (field == "Private_Clean:") memory.privateClean = kilobytes;
        if (field == "Private_Dirty:") memory.privateDirty = kilobytes;
    }
    return memory;
}

using namespace zifferon::window_support;

struct Run {
    long long mapped, painted;
    Memory memory;
};

// Reads what the display has for this client until nothing is left, noting the first map and the last damage.
void readEvents(Display* display, int damageEvent, long long& mapped, long long& lastDamage) {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && mapped < 0) mapped = nowMicroseconds();
        if (event.type == damageEvent) lastDamage = nowMicroseconds();
    }
}

void waitForDisplay(Display* display) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
}

// The environment of one start from a desktop's menu: the launcher's startup notification id, which the
// menu entry asks for, a new one each time.
Environment launchedFrom(Environment environment) {
    static int launches = 0;
    const std::string launch = std::to_string(++launches);
    environment.set.push_back("DESKTOP_STARTUP_ID=startup-probe-" + launch + "_TIME" + launch);
    return environment;
}

// One start of program on display; false when it was not mapped and painted within 10 s.
bool measure(Display* display, int damageEvent, const std::string& program, const Environment& environment,
             long long settleUs, Run& run) {
    long long mapped = -1, lastDamage = -1;
    readEvents(display, damageEvent, mapped, lastDamage);
    mapped = lastDamage = -1;
    const Environment launched = launchedFrom(environment);
    const long long start = nowMicroseconds();
    const pid_t child = spawn({program}, launched, {});
    const long long deadline = start + 10'000'000;
    for (;;) {
        readEvents(display, damageEvent, mapped, lastDamage);
        const long long now = nowMicroseconds();
        if (now > deadline) break;
        if (mapped >= 0 && lastDamage >= mapped && now - lastDamage > 300'000) break;
        waitForDisplay(display);
    }
    const long long painted = lastDamage;
    // The first paint is timed; the memory is read once the window has been up as long as asked.
    while (mapped >= 0 && nowMicroseconds() < mapped + settleUs) {
        readEvents(display, damageEvent, mapped, lastDamage);
        waitForDisplay(display);
    }
    run = {mapped - start, painted - start, memoryOf(child)};
    terminate(child);
    XSync(display, False);
    return mapped >= 0 && painted >= mapped;
}

// The round trips of one start of program with the counter loaded: before the map, and from the map to the
// first picture; -1 each when the counter said nothing within 10 s.
std::pair<int, int> roundTrips(const std::string& program, const std::string& counter, Environment environment) {
    const CountedStart counted(counter);
    if (!counted.ready()) return {-1, -1};
    environment = launchedFrom(environment);
    for (const std::string& setting : counted.environment()) environment.set.push_back(setting);
    const pid_t child = spawn({program}, environment, {});
    const RoundTripLog log = counted.read(milliseconds(10000));
    terminate(child);
    const auto paint = log.stages.find("paint");
    return {log.beforeTheMap(), paint == log.stages.end() ? -1 : paint->second};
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
    long long settleUs = 1'500'000;
    DesktopKind desktop = DesktopKind::NoBus;
    std::string counter;
    for (;;) {
        const std::string option = argc > 2 ? argv[1] : "";
        if (option == "--resource-text") {
            resourceText = std::strtoul(argv[2], nullptr, 10);
        } else if (option == "--settle") {
            settleUs = std::strtoll(argv[2], nullptr, 10) * 1000;
        } else if (option == "--round-trips") {
            counter = argv[2];
        } else if (option == "--desktop") {
            if (!desktopKindNamed(argv[2], desktop)) argc = 0;
        } else {
            break;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: startup_probe [--resource-text BYTES] [--desktop none|bus|orca] [--settle MS] "
                     "[--round-trips LIB] RUNS PROGRAM...\n");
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
        const DesktopSession session(server.display(), desktop);
        const Environment& environment = session.environment();
        // One warm-up run each, so the first measured run does not pay for a cold page cache.
        for (int round = -1; round < runs; ++round) {
            for (int i = 2; i < argc; ++i) {
                Run run;
                if (!measure(display, damageEvent, argv[i], environment, settleUs, run)) {
                    std::fprintf(stderr, "startup_probe: %s was not mapped and painted within 10 s\n", argv[i]);
                    XCloseDisplay(display);
                    return 1;
                }
                if (round < 0) continue;
                std::printf("%s %lld %lld %ld %ld %ld %ld\n", argv[i], run.mapped, run.painted, run.memory.rss,
                            run.memory.pss, run.memory.privateClean, run.memory.privateDirty);
            }
        }
        for (int i = 2; i < argc && !counter.empty(); ++i) {
            const auto [beforeMap, toPaint] = roundTrips(argv[i], counter, environment);
            std::printf("trips %s %d %d\n", argv[i], beforeMap, toPaint);
        }
        XCloseDisplay(display);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "startup_probe: %s\n", failure.what());
        return 1;
    }
}
