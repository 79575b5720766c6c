// What the tests' own X clients share when they take part in selections: an atom's name, the
// SelectionNotify that answers a request, and owning CLIPBOARD_MANAGER as a clipboard manager does. It
// decides nothing about what a manager saves or what a test expects.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace zifferon::window_support {

// The atom's name; "None" for None, "?" for an atom the server does not know.
std::string atomName(Display* display, Atom atom);

// Tells requestor how its conversion went: property None refuses it.
void notifyRequestor(Display* display, Window requestor, Atom selection, Atom target, Atom property, Time time);

// A 1x1 window that sees property changes, made the owner of CLIPBOARD_MANAGER; None when another client
// kept the selection.
Window becomeClipboardManager(Display* display);

}  // namespace zifferon::window_support
