#include "message_guard.h"

#include <cstdint>

namespace zifferon {

namespace {

HWND screened = nullptr;
HHOOK hook = nullptr;

// Called for every message a GetMessage or PeekMessage of this thread takes from the queue, whichever loop
// asked; never for a sent message.
LRESULT CALLBACK screenQueued(int code, WPARAM removal, LPARAM lParam) {
    if (code == HC_ACTION && lParam) {
        auto* queued = reinterpret_cast<MSG*>(lParam);
        if (queued->hwnd == screened && onlyEverSent(queued->message, queued->lParam)) {
            queued->message = WM_NULL;
            queued->wParam = 0;
            queued->lParam = 0;
        }
    }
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
    if (!hook) hook = SetWindowsHookExA(WH_GETMESSAGE, screenQueued, nullptr, GetCurrentThreadId());
    return hook != nullptr;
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
    case WM_KILLFOCUS: return true;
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
