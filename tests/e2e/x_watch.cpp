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
#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>
#include <poll.h>
#include <unistd.h>
#undef min
#undef max

namespace {

long paints = 0;
long bells = 0;
int damageEvent = -1;

// libXdamage is not among the build's packages, so its two requests are made here from the protocol header.
Bool countDamage(Display*, XEvent*, xEvent*) {
    ++paints;
    return False;  // counted; nothing to queue
}

// Xlib's request macros expect the display to be called dpy.
bool startDamage(Display* dpy, XExtCodes* codes, Window window) {
    LockDisplay(dpy);
    xDamageQueryVersionReq* query;
    GetReq(DamageQueryVersion, query);
    query->reqType = static_cast<CARD8>(codes->major_opcode);
    query->damageReqType = X_DamageQueryVersion;
    query->majorVersion = 1;
    query->minorVersion = 1;
    xDamageQueryVersionReply reply;
    const bool versionKnown = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
    if (versionKnown) {
        xDamageCreateReq* create;
        GetReq(DamageCreate, create);
        create->reqType = static_cast<CARD8>(codes->major_opcode);
        create->damageReqType = X_DamageCreate;
        create->damage = static_cast<CARD32>(XAllocID(dpy));
        create->drawable = static_cast<CARD32>(window);
        create->level = 0;  // raw rectangles: one event for each drawing request
    }
    UnlockDisplay(dpy);
    SyncHandle();
    return versionKnown;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_watch: cannot open display\n");
        return 1;
    }
    int xkbEvent, xkbError, major = XkbMajorVersion, minor = XkbMinorVersion, opcode;
    if (!XkbQueryExtension(display, &opcode, &xkbEvent, &xkbError, &major, &minor)) {
        std::fprintf(stderr, "x_watch: no XKB\n");
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XExtCodes* damage = XInitExtension(display, "DAMAGE");
    if (!damage) {
        std::fprintf(stderr, "x_watch: no DAMAGE\n");
        return 1;
    }
    damageEvent = damage->first_event + XDamageNotify;
    XESetWireToEvent(display, damageEvent, countDamage);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string pending;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == xkbEvent && reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify) ++bells;
        }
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
                std::printf(startDamage(display, damage, window) ? "ok\n" : "failed\n");
            } else if (line == "count") {
                XSync(display, False);  // every event sent before this round trip is now queued
                while (XPending(display)) {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == xkbEvent && reinterpret_cast<XkbAnyEvent&>(event).xkb_type == XkbBellNotify) {
                        ++bells;
                    }
                }
                std::printf("%ld %ld\n", bells, paints);
            }
            std::fflush(stdout);
        }
    }
}
