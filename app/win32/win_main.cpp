// The Windows program's entry: start-up, then the message loop until the window is destroyed. The command
// line and the previous-instance handle are ignored.
#include <windows.h>

#include "win32/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    // A failed start is not reported as success: exit code 1, and nothing shows.
    if (!zifferon::initApplication(instance, showCommand)) return 1;
    MSG message;
    // GetMessage's -1 (an error) ends the loop as the quit message does, rather than spinning.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);  // key presses give WM_CHAR
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
