// The Windows program's entry: start-up, then the message loop until the window is destroyed. The command
// line and the previous-instance handle are ignored.
#include <windows.h>

#include <cstdio>

#include "window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    if (!zifferon::initApplication(instance, showCommand)) {
        // A failed start says why, on standard error for whoever started it from a console (or under
        // Wine) and in a message box for whoever started it from the desktop; then exit code 1.
        std::fprintf(stderr, "zifferon: %s\n", zifferon::startFailure());
        std::fflush(stderr);
        MessageBoxA(nullptr, zifferon::startFailure(), "Zifferon", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 1;
    }
    MSG message;
    // GetMessage's -1 (an error) ends the loop as the quit message does, rather than spinning.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);  // key presses give WM_CHAR
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
