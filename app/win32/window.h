// The Windows program's window: start-up (class, window, bitmaps, system menu, size, placement), the window
// procedure, the GDI paint of the face and the CF_TEXT half of the copy key. The client area is exactly the
// face times the scale the window's dots per inch give, and it keeps that size: no maximising, no resizing
// from the menu, the frame or another program. What a key or a press means, where the window goes and how
// large the face is drawn are the platform-free shell's rules; this part only talks to USER, GDI and
// KERNEL. WinMain and the message loop are in win_main.cpp.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zifferon {

extern HWND mainWindow;
extern HBITMAP faceBitmap, glyphStripBitmap, bitLampBitmap;

// Registers the class, creates the window, loads the bitmaps, trims the system menu, sizes, centres and
// shows the window. 1 when the window is up and shown, 0 when start-up failed (startFailure says why).
int initApplication(HINSTANCE instance, int showCommand);
// Why the last initApplication returned 0, as one line for a person; "" after a start that worked.
const char* startFailure();

// Moves the window's outer rectangle to the centre of the screen; 1 if moved, 0 if left at (0, 0).
int centreOnScreen(HWND window);

// How many window pixels one face pixel takes across and down, now.
int currentFaceScale();

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The WM_PAINT handler: the shell's paint plan, each step copied from its resource bitmap at the face scale
// into the window's picture (the whole face at the first paint and at a new scale, then only the display),
// the invalid part of the window copied from that picture, and the face's background colour wherever the
// client area is larger than the face. Returns 0.
LRESULT paintClientArea();

// The clipboard sink of the copy key: the shell's block of text and zeros as CF_TEXT.
void placeOnClipboard(const char* text, std::size_t length);

}  // namespace zifferon
