// The Windows program's entry: --help and --version, else start-up, then the message loop until the window
// is destroyed. Every other argument and the previous-instance handle are ignored.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "message_guard.h"
#include "shell.h"
#include "window.h"

namespace {

// Standard output when the program has one (a console it was started from, a pipe or a file); a program
// for the desktop gets none from a console, so it takes its parent's console where there is one.
HANDLE consoleOutput() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return out;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
    out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return out == INVALID_HANDLE_VALUE ? nullptr : out;
}

// --help and --version: the text on the console, or in a message box for whoever started the program from
// the desktop, where there is no console.
int tell(const char* text, const char* title) {
    if (const HANDLE out = consoleOutput()) {
        DWORD wrote = 0;
        const DWORD length = static_cast<DWORD>(std::strlen(text));
        return WriteFile(out, text, length, &wrote, nullptr) && wrote == length ? 0 : 1;
    }
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    switch (zifferon::commandLineAsk(__argc, __argv)) {
    case zifferon::CommandLineAsk::Help: return tell(zifferon::helpText(zifferon::HelpFor::Windows), "Zifferon");
    case zifferon::CommandLineAsk::Version: return tell(zifferon::versionText(), "Zifferon");
    case zifferon::CommandLineAsk::OpenWindow: break;
    }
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
        zifferon::screenQueued(message);  // a posted copy of what only the system sends becomes WM_NULL
        TranslateMessage(&message);       // key presses give WM_CHAR
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
