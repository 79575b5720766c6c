// A small X client of the tests': counts the bells rung on the display (XkbBellNotify) and the drawing
// requests that reach one window (DAMAGE raw rectangles, one per XPutImage). Driven by lines on standard
// input: "watch <window>" starts counting the window's paints, "count" prints "<bells> <paints>" once
// every event the server sent before the request has been read. Prints "ready" when it listens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

namespace {

long paints = 0;
long bells = 0;
int xkbEvent = -1;
int damageEvent = -1;

bool startDamage(Display* display, Window window) {
    int major, minor;
    if (!XDamageQueryVersion(display, &major, &minor)) return false;
    XDamageCreate(display, window, XDamageReportRawRectangles);  // one event for each drawing request
    XSync(display, False);
    return true;
}

// Reads every event already queued or waiting on the connection.
void countEvents(Display* display) {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == xkbEvent && reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify) ++bells;
        if (event.type == damageEvent) ++paints;
    }
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_watch: cannot open display\n");
        return 1;
    }
    int xkbError, major = XkbMajorVersion, minor = XkbMinorVersion, opcode;
    if (!XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &major, &minor)) {
        std::fprintf(stderr, "x_watch: no XKB\n");
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    int damageError;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "x_watch: no DAMAGE\n");
        return 1;
    }
    damageEvent += XDamageNotify;
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string pending;
    for (;;) {
        countEvents(display);
        pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) return 1;
        if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
        char buffer[256];
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0) {
            XCloseDisplay(display);
            return 0;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("watch ", 0) == 0) {
                const Window window = std::strtoul(line.c_str() + 6, nullptr, 0);
                std::printf(startDamage(display, window) ? "ok\n" : "failed\n");
            } else if (line == "count") {
                XSync(display, False);  // every event sent before this round trip is now queued
                countEvents(display);
                std::printf("%ld %ld\n", bells, paints);
            }
            std::fflush(stdout);
        }
    }
}
