// Poses as a window manager that never answers: announces itself on the root window with
// _NET_SUPPORTING_WM_CHECK and takes the root's substructure redirection, so that a new program asks it
// for frame extents and waits. At that request it floods the asking window's owner with events: the number
// given as the first argument of client messages, which a wait for one property change must look past,
// then as many changes of another property. Until the request it sends nothing, so the program's start-up
// before the wait is not held up. The program's map comes to it as a map request, and it maps the window.
// Prints "ready" once it is announced, "flooded" once the events are sent, "mapped" once it mapped the
// window that asked.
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
    const Atom frameRequest = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom noise = XInternAtom(display, "TESTS_NOISE", False);
    XChangeProperty(display, root, supporting, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    Window target = None;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            XMapWindow(display, event.xmaprequest.window);
            XSync(display, False);
            if (event.xmaprequest.window == target) {
                std::printf("mapped\n");
                std::fflush(stdout);
            }
            continue;
        }
        if (event.type != ClientMessage || event.xclient.message_type != frameRequest || target != None) continue;
        target = event.xclient.window;
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = target;
        message.xclient.message_type = noise;
        message.xclient.format = 32;
        for (long i = 0; i < count; ++i) XSendEvent(display, target, False, NoEventMask, &message);
        for (long i = 0; i < count; ++i) {
            XChangeProperty(display, target, noise, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&i), 1);
        }
        XSync(display, False);
        std::printf("flooded\n");
        std::fflush(stdout);
    }
}
