// The window as screen readers on Windows read it, through MSAA: the client area is an IAccessible whose
// child 1 is the display (a status bar named by the spoken text, its value the shown text, focused while the
// window has the focus) and whose children 2 to 41 are the keys (push buttons with the default action
// "Press", a keyboard shortcut, a location and a hit test). oleacc and OLE are loaded on the first request
// for the object, so a start without a screen reader imports and loads nothing more. The names, texts and
// places are the shell's accessible model; this part only speaks MSAA. UI Automation is not offered.
#pragma once

#include <windows.h>

namespace zifferon {

// For MainWndProc, before anything else: WM_GETOBJECT for the client area and the press a client asked for
// are answered here (true, with result); WM_SETFOCUS is announced and left to the window (false).
bool answerAccessibility(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// After every paint: tells listening clients that the display's name and value changed, when they did.
void accessibleAfterPaint(HWND window);

}  // namespace zifferon
