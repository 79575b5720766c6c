// Poses as a window manager that never answers: announces itself on the root window with
// _NET_SUPPORTING_WM_CHECK, so that a new program asks it for frame extents and waits, and then floods the
// first new top-level window's owner with events while it waits, round after round until that window is
// mapped: in each round the number given as the first argument of client messages, which a wait for one
// property change must look past, then as many changes of another property. Prints "ready" once it is
// announced, "flooded until mapped" once the window is mapped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const long count = std::atol(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(ignoreError);
    const Window root = DefaultRootWindow(display);
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom noise = XInternAtom(display, "TESTS_NOISE", False);
    XChangeProperty(display, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != CreateNotify || event.xcreatewindow.parent != root) continue;
        const Window target = event.xcreatewindow.window;
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = noise;
        message.xclient.format = 32;
        for (bool mapped = false; !mapped;) {
            for (long i = 0; i < count; ++i) XSendEvent(display, target, False, NoEventMask, &message);
            for (long i = 0; i < count; ++i) {
                XChangeProperty(display, target, noise, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&i), 1);
            }
            XSync(display, False);
            while (XPending(display)) {
                XNextEvent(display, &event);
                if (event.type == MapNotify && event.xmap.window == target) mapped = true;
            }
        }
        std::printf("flooded until mapped\n");
        std::fflush(stdout);
    }
}
