// A selection owner of the tests' that behaves as few real ones do, for the paste's hard cases:
//   selection_owner SELECTION silent        owns SELECTION and never answers a request
//   selection_owner SELECTION incr          answers every text request with an INCR announcement only
//   selection_owner SELECTION string TEXT   refuses UTF8_STRING and gives TEXT as STRING, as old owners do
// Prints "ready" once it owns SELECTION, then "asked TARGET" for each request, so a test knows the
// request arrived. Runs until it is stopped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[2];
    const std::string text = argc > 3 ? argv[3] : "";
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, argv[1], False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        char* name = XGetAtomName(display, request.target);
        std::printf("asked %s\n", name ? name : "?");
        std::fflush(stdout);
        if (name) XFree(name);
        if (mode == "silent") continue;

        Atom property = None;
        if (mode == "incr") {
            const long size = 1 << 20;  // what a large text would announce
            XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            property = request.property;
        } else if (mode == "string" && request.target == XA_STRING) {
            XChangeProperty(display, request.requestor, request.property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            property = request.property;
        }
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }
}
