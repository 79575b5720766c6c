// Starts the Windows window in this process, posts it characters and reports, one "name value" line each, how
// often the display was announced to screen readers, once per paint that changed it: for one character and
// for a burst of eight posted at once, each counted once the queue is empty and no paint waits. The Wine tests
// read these lines; nothing here decides whether they are right.
#include <windows.h>

#include <cstdio>

#include "window.h"

namespace {

void report(const char* name, long long value) { std::printf("%s %lld\n", name, value); }

long announced = 0;

void CALLBACK heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (window == zifferon::mainWindow && object == OBJID_CLIENT) ++announced;
}

// Handles every message, the paints and the announcements among them, until none is left.
void handleAll() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

long announcedFor(const char* characters) {
    const long before = announced;
    for (const char* c = characters; *c; ++c) PostMessageA(zifferon::mainWindow, WM_CHAR, static_cast<WPARAM>(*c), 0);
    handleAll();
    return announced - before;
}

}  // namespace

int main() {
    const int started = zifferon::initApplication(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    report("start", started);
    if (!started) return 1;
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, heard,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    report("hooked", hook != nullptr);
    handleAll();  // the first paint, which announces nothing
    report("announced.one", announcedFor("5"));
    report("announced.burst", announcedFor("87654321"));
    if (hook) UnhookWinEvent(hook);
    DestroyWindow(zifferon::mainWindow);
    handleAll();
    std::fflush(stdout);
    return 0;
}
