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
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe program [arguments]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent, damageError;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "startup_probe: no display with DAMAGE\n");
        return 2;
    }
    damageEvent += XDamageNotify;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    int major, minor;
    if (!XDamageQueryVersion(display, &major, &minor)) return 2;
    XDamageCreate(display, root, XDamageReportRawRectangles);  // one event for each drawing request
    XSync(display, False);
    while (XPending(display)) {
        XEvent stale;
        XNextEvent(display, &stale);
    }

    const long long start = nowMicroseconds();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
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
