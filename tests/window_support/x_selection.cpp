/*
 * Helpers for X selections: they turn an atom into printable text, send the event that answers a
 * conversion request, and claim a manager selection and check the claim.
 */
#include "x_selection.h"

namespace zifferon::window_support {

std::string atomName(Display* display, Atom atom) {
    if (atom == None) return "None";
    char* name = XGetAtomName(display, atom);
    std::string result = name ? name : "?";
    if (name) XFree(name);
    return result;
}

void notifyRequestor(Display* display, Window requestor, Atom selection, Atom target, Atom property, Time time) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = requestor;
    reply.xselection.selection = selection;
    reply.xselection.target = target;
    reply.xselection.property = property;
    reply.xselection.time = time;
    // NoEventMask makes the server deliver the event to the client that created requestor,
    // whatever that client selected.
    XSendEvent(display, requestor, False, NoEventMask, &reply);
}

Window becomeClipboardManager(Display* display) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    // XSetSelectionOwner returns no result of its own, so the owner is read back.
    return XGetSelectionOwner(display, manager) == window ? window : None;
}

}  // namespace zifferon::window_support
