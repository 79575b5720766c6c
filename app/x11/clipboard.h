// The X11 clipboard: owns the CLIPBOARD selection with the copied text, answers other programs' requests for
// it as plain text, lets go when another program copies, and hands the text to a running clipboard manager
// when the program ends. It does not decide what is copied; copyToClipboard does.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>

namespace zifferon {

// Interns the atoms; window is the selection owner for the rest of the program.
void initClipboard(Display* display, Window window);

// Makes text (length characters, at most 32) the clipboard's contents, owned from time on.
void ownClipboard(const char* text, std::size_t length, Time time);

// SelectionRequest and SelectionClear; returns false for any other event.
bool handleClipboardEvent(const XEvent& event);

// At exit, while still owning the clipboard: gives the text to the clipboard manager, if one runs, and
// answers its requests for at most about a second.
void handOverClipboard();

}  // namespace zifferon
