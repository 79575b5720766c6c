#include "message_guard.h"

#include <cstdint>

namespace zifferon {

namespace {

HWND screened = nullptr;
HHOOK hook = nullptr;
int modalDepth = 0;  // modal loops running, one inside the other

void screen(MSG& queued) {
    if (queued.hwnd == screened && onlyEverSent(queued.message, queued.lParam)) {
        queued.message = WM_NULL;
        queued.wParam = 0;
        queued.lParam = 0;
    }
}

// While a modal loop runs: called for every message a GetMessage or PeekMessage of this thread takes from
// the queue, whichever loop asked; never for a sent message.
LRESULT CALLBACK screenInModalLoop(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && lParam) screen(*reinterpret_cast<MSG*>(lParam));
    return CallNextHookEx(hook, code, removal, lParam);
}

bool inOneRegion(const void* address, std::size_t size, DWORD allowed) {
    MEMORY_BASIC_INFORMATION memory{};
    if (!address || size == 0 || VirtualQuery(address, &memory, sizeof memory) == 0) return false;
    if (memory.State != MEM_COMMIT || !(memory.Protect & allowed) || (memory.Protect & PAGE_GUARD)) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const auto regionEnd = reinterpret_cast<std::uintptr_t>(memory.BaseAddress) + memory.RegionSize;
    return start <= regionEnd && size <= regionEnd - start;
}

}  // namespace

bool screenPostedMessages(HWND window) {
    screened = window;
    return true;
}

void screenQueued(MSG& message) { screen(message); }

void modalLoop(bool begins) {
    if (begins) {
        // A hook that cannot be set leaves this one loop to the window procedure's own checks (pointers
        // checked, WM_GETDPISCALEDSIZE and WM_DPICHANGED only from this thread).
        if (modalDepth++ == 0 && !hook) {
            hook = SetWindowsHookExA(WH_GETMESSAGE, screenInModalLoop, nullptr, GetCurrentThreadId());
        }
    } else if (modalDepth > 0 && --modalDepth == 0 && hook) {
        UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
}

bool onlyEverSent(UINT message, LPARAM lParam) {
    switch (message) {
    // The answer is handed back to the one who asked: a posted request's answer would be kept for nobody.
    case WM_GETOBJECT:
    // A pointer to fill or to read.
    case WM_GETDPISCALEDSIZE:
    case WM_DPICHANGED:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCCALCSIZE:
    case WM_CREATE:
    case WM_NCCREATE:
    // What happened to the window: a posted copy did not happen.
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // A modal loop's begin and end: a posted end must not take the screen away while the loop runs.
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP: return true;
    // The window sets no timer with a procedure of its own: a timer message naming one names code to run.
    case WM_TIMER: return lParam != 0;
    default: return false;
    }
}

bool sentFromThisThread() { return InSendMessageEx(nullptr) == ISMEX_NOSEND; }

bool readable(const void* address, std::size_t size) {
    return inOneRegion(address, size,
                       PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                           PAGE_EXECUTE_WRITECOPY);
}

bool writable(const void* address, std::size_t size) {
    return inOneRegion(address, size,
                       PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY);
}

}  // namespace zifferon
