// Start-up probe for bench/startup.sh: runs one program under the current X server (with no window
// manager) and prints "<exec to mapped us> <exec to first paint us> <rss kB>". Mapped is the MapNotify of
// its top-level window; first paint is the last drawing the server reports on the screen before it stays
// quiet for 300 ms, so a program that draws its picture in many steps is timed to its last step. RSS is
// read from /proc once the picture is complete.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#undef min
#undef max

namespace {

long long lastDamage = -1;

long long nowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

Bool noteDamage(Display*, XEvent*, xEvent*) {
    lastDamage = nowMicroseconds();
    return False;
}

// libXdamage is not among the build's packages: its two requests, made from the protocol header. Xlib's
// request macros expect the display to be called dpy.
bool watchDamage(Display* dpy, XExtCodes* codes, Drawable drawable) {
    LockDisplay(dpy);
    xDamageQueryVersionReq* query;
    GetReq(DamageQueryVersion, query);
    query->reqType = static_cast<CARD8>(codes->major_opcode);
    query->damageReqType = X_DamageQueryVersion;
    query->majorVersion = 1;
    query->minorVersion = 1;
    xDamageQueryVersionReply reply;
    const bool known = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
    if (known) {
        xDamageCreateReq* create;
        GetReq(DamageCreate, create);
        create->reqType = static_cast<CARD8>(codes->major_opcode);
        create->damageReqType = X_DamageCreate;
        create->damage = static_cast<CARD32>(XAllocID(dpy));
        create->drawable = static_cast<CARD32>(drawable);
        create->level = 0;  // raw rectangles
    }
    UnlockDisplay(dpy);
    SyncHandle();
    return known;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe program [arguments]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    XExtCodes* damage = display ? XInitExtension(display, "DAMAGE") : nullptr;
    if (!damage) {
        std::fprintf(stderr, "startup_probe: no display with DAMAGE\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XESetWireToEvent(display, damage->first_event + XDamageNotify, noteDamage);
    if (!watchDamage(display, damage, root)) return 2;
    XSync(display, False);
    while (XPending(display)) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
    lastDamage = -1;

    const long long start = nowMicroseconds();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    long long mapped = -1;
    const long long deadline = start + 10'000'000;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && mapped < 0) mapped = nowMicroseconds();
        }
        const long long now = nowMicroseconds();
        if (now > deadline) break;
        if (mapped >= 0 && lastDamage >= mapped && now - lastDamage > 300'000) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    const long rss = residentKilobytes(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (mapped < 0 || lastDamage < mapped) {
        std::fprintf(stderr, "startup_probe: %s was not mapped and painted within 10 s\n", argv[1]);
        return 1;
    }
    std::printf("%lld %lld %ld\n", mapped - start, lastDamage - start, rss);
    return 0;
}
