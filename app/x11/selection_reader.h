// The paste's half on X11: asks the owner of PRIMARY or CLIPBOARD for its text and hands what arrives to
// the shell's paste, without ever waiting inside Xlib. The answer comes as events through the window's
// loop; the loop asks how long it may sleep and tells the reader when that time is up. It does not read
// the number out of the text (pasteText does) nor own any selection (clipboard.h does).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <span>

namespace zifferon {

enum class PasteSource { Clipboard, Primary };

// The names of the atoms initSelectionReader interns, for a start-up that interns them beforehand with its own
// (see clipboardAtomNames).
std::span<const char* const> selectionReaderAtomNames();

// Interns the atoms; the answers are put on window, which must select PropertyChangeMask or not.
void initSelectionReader(Display* display, Window window);

// Asks for source's text as UTF8_STRING at time (the press that asked for the paste), into a property no
// unanswered request names. A paste asked for while another still waits is dropped: both would replace the
// same entry with the same text.
void requestPaste(PasteSource source, Time time);

// SelectionNotify for the paste's property; returns false for any other event.
bool handleSelectionReaderEvent(const XEvent& event);

// How many milliseconds the loop may sleep before the waiting paste runs out of time; -1 when none waits.
int pasteWaitMilliseconds();

// Called by the loop once it has read everything the connection holds: a paste whose second is up is
// refused with one beep.
void checkPasteDeadline();
// The same, as at now (a test's clock).
void checkPasteDeadline(std::chrono::steady_clock::time_point now);

}  // namespace zifferon
