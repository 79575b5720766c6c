// Exits 0 once the window manager of the display in DISPLAY takes requests (the shared support's rule), 1
// when it has not within ten seconds.
#include "x_server.h"

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const bool up = zifferon::window_support::waitForWindowManager(display, std::chrono::seconds(10));
    XCloseDisplay(display);
    return up ? 0 : 1;
}
