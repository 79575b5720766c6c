// A minimal clipboard manager of the tests': owns CLIPBOARD_MANAGER and, asked to SAVE_TARGETS, reads the
// clipboard as UTF8_STRING, takes the clipboard over and serves that text as UTF8_STRING and STRING, then
// reports the save done. Prints "ready" once it owns the manager selection. With an argument it takes that
// many milliseconds before it asks for the text, as a busy manager does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "x_selection.h"

namespace {

// Runs one event loop that is both requestor and owner. A SAVE_TARGETS request is remembered and
// turned into a conversion of the clipboard; the SelectionNotify that comes back stores the text,
// claims the clipboard and only then answers the remembered request. Later requests for the
// clipboard are served from that stored text. The globals are filled in main before the loop
// starts and are used from its single thread.
Display* display;
Window window;
Atom clipboard, manager, saveTargets, targets, utf8, saved;
std::string text;
// Set by the first successful read and not cleared again; until then a clipboard request is
// refused, as there is no text to give.
bool haveText = false;

void notify(Window requestor, Atom selection, Atom target, Atom property, Time time) {
    zifferon::window_support::notifyRequestor(display, requestor, selection, target, property, time);
}

}  // namespace

int main(int argc, char** argv) {
    const long delay = argc > 1 ? std::atol(argv[1]) : 0;
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    window = zifferon::window_support::becomeClipboardManager(display);
    if (window == None) return 1;
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    targets = XInternAtom(display, "TARGETS", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    saved = XInternAtom(display, "TESTS_SAVED", False);
    std::printf("ready\n");
    std::fflush(stdout);

    Window saveRequestor = None;
    Atom saveProperty = None;
    Time saveTime = CurrentTime;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            Atom property = None;
            if (request.selection == manager && request.target == saveTargets && saveRequestor == None) {
                saveRequestor = request.requestor;
                saveProperty = request.property;
                saveTime = request.time;
                const timespec busy{delay / 1000, delay % 1000 * 1'000'000};
                nanosleep(&busy, nullptr);
                XConvertSelection(display, clipboard, utf8, saved, window, request.time);
                continue;  // answered once the text is here
            }
            if (request.selection == clipboard && haveText) {
                const Atom requestProperty = request.property != None ? request.property : request.target;
                if (request.target == utf8 || request.target == XA_STRING) {
                    XChangeProperty(display, request.requestor, requestProperty, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                    property = requestProperty;
                } else if (request.target == targets) {
                    const Atom offered[] = {targets, utf8, XA_STRING};
                    XChangeProperty(display, request.requestor, requestProperty, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 3);
                    property = requestProperty;
                }
            }
            notify(request.requestor, request.selection, request.target, property, request.time);
        } else if (event.type == SelectionNotify && event.xselection.selection == clipboard && saveRequestor) {
            bool ok = false;
            if (event.xselection.property != None) {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, window, saved, 0, 1024, True, AnyPropertyType, &type, &format, &count,
                                       &after, &data) == Success &&
                    data) {
                    text.assign(reinterpret_cast<char*>(data), count);
                    ok = haveText = true;
                }
                if (data) XFree(data);
            }
            if (ok) XSetSelectionOwner(display, clipboard, window, CurrentTime);
            notify(saveRequestor, manager, saveTargets, ok ? saveProperty : None, saveTime);
            XFlush(display);
            saveRequestor = None;
        }
    }
}
