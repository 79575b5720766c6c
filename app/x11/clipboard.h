// The X11 clipboard: owns the CLIPBOARD and PRIMARY selections with the copied text from the press that
// asked for the copy, answers other programs' requests for them (the text as UTF8_STRING, STRING, TEXT and
// text/plain, and TARGETS, TIMESTAMP, MULTIPLE and SAVE_TARGETS as ICCCM asks of an owner), lets go of each
// only when the server says another program owns it, and at the end hands the CLIPBOARD text to a running
// clipboard manager within about a second. It does not decide what is copied (the shell does) and
// has no INCR: texts are 32 bytes at most.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <span>

namespace zifferon {

// The names of the atoms initClipboard interns: a start-up that interns them beforehand, with its own in one
// request, spares it the round trip, since Xlib keeps the atoms it has interned.
std::span<const char* const> clipboardAtomNames();

// Interns the atoms; window is the selection owner for the rest of the program. It must select PropertyNotify
// events, the clipboard's source of server timestamps.
void initClipboard(Display* display, Window window);

// Makes text (length characters, at most 32) the contents of both selections, owned from time on: the time
// of the key or button press that asked for the copy. Asks the server nothing when both are still ours
// with this very text, and waits for its answer only when taking one over from another program.
void ownClipboard(const char* text, std::size_t length, Time time);

// SelectionRequest and SelectionClear; returns false for any other event.
bool handleClipboardEvent(const XEvent& event);

// How long the hand-off to a clipboard manager may take.
inline constexpr long HAND_OVER_LIMIT_MS = 1000;

// The close path's last word before the window goes: while still owning the clipboard, gives the text to
// the clipboard manager, if one runs, answering its requests until it reports the save done or
// HAND_OVER_LIMIT_MS have passed, however many events keep arriving. A flood can still hold it inside one
// Xlib call past that time; bounding the whole close is the close path's work.
void handOverToClipboardManager();

}  // namespace zifferon
