// The window as screen readers on Windows read it, through MSAA: the client area is an IAccessible whose
// child 1 is the display (a status bar focused while the window has the focus, named by what was last said
// of the user's keys, its value the shown text, its description the pending operation and the memory) and
// whose children 2 to 41 are the keys (push buttons with the default action "Press", a keyboard shortcut, a
// location, a hit test and spatial navigation). oleacc and OLE are loaded on the first request for the
// object, so a start without a screen reader imports and loads nothing more. The names, texts and places
// and what is said after each key are the shell's accessible model; this part only speaks MSAA. UI
// Automation is not offered.
#pragma once

#include <windows.h>

namespace zifferon {

// The timer that says the keys handled once nothing more is queued.
constexpr UINT_PTR ANNOUNCE_TIMER = 2;

// For MainWndProc, before anything else: WM_GETOBJECT for the client area, the press a client asked for and
// the announcement's timer are answered here (true, with result); WM_SETFOCUS is announced and left to the
// window (false).
bool answerAccessibility(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// After a message, while the shell has something to say of the user's keys: says it now when no key,
// press, paint or posted message is queued behind it, else once they are handled, so a burst is said once.
void accessibleAfterInput(HWND window);
// After every paint: tells listening clients that the display's value changed, when it did.
void accessibleAfterPaint(HWND window);

}  // namespace zifferon
