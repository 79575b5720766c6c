// The Windows program's window: start-up (class, window, bitmaps, system menu, placement), the window
// procedure, the GDI paint of the face and the CF_TEXT half of the copy key. What a key or a press means
// and where the window goes on the screen are the engine's and the platform-free shell's; this part only
// talks to USER, GDI and KERNEL. WinMain and the message loop are in win_main.cpp.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zifferon {

extern HWND mainWindow;
extern HBITMAP faceBitmap, glyphStripBitmap, bitLampBitmap;

// Registers the class, creates the window, loads the bitmaps, trims the system menu, centres and shows
// the window. 1 when the window is up and shown, 0 when registration or creation failed.
int initApplication(HINSTANCE instance, int showCommand);

// Moves the window's outer rectangle to the centre of the screen; 1 if moved, 0 if left at (0, 0).
int centreOnScreen(HWND window);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The WM_PAINT handler: the shell's paint plan, each step a BitBlt from its resource bitmap. Returns 0.
LRESULT paintClientArea();

// The clipboard sink of the copy key: text (at most 32 characters) as CF_TEXT in a 33-byte block.
void placeOnClipboard(const char* text, std::size_t length);

}  // namespace zifferon
