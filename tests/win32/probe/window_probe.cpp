// Starts the Windows window in this process and reports, one "name value" line each, what Windows itself
// says about it: the class, the styles, the sizes, the position, the work area, the system menu, the
// bitmaps, dpi changes Windows would and would not send, a second start and the exit. The Wine tests read
// these lines; nothing here decides whether they are right.
#include <windows.h>

#include <cstdio>
#include <string>

#include "window.h"

namespace {

void report(const char* name, long long value) { std::printf("%s %lld\n", name, value); }

void reportBitmap(const char* name, HBITMAP bitmap) {
    BITMAP info{};
    const int read = bitmap ? GetObjectA(bitmap, sizeof info, &info) : 0;
    std::printf("%s %d %ld %ld\n", name, read != 0, info.bmWidth, info.bmHeight);
}

}  // namespace

int main() {
    using namespace zifferon;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    report("start", initApplication(instance, SW_SHOWNORMAL));

    WNDCLASSA windowClass{};
    report("class.found", GetClassInfoA(instance, "Zifferon", &windowClass));
    report("class.style", windowClass.style);
    report("class.procedureIsMainWndProc", windowClass.lpfnWndProc == MainWndProc);
    report("class.extraBytes", windowClass.cbClsExtra);
    report("class.windowExtraBytes", windowClass.cbWndExtra);
    report("class.background", reinterpret_cast<INT_PTR>(windowClass.hbrBackground));
    report("class.hasIcon", windowClass.hIcon != nullptr);
    report("class.arrowCursor", windowClass.hCursor == LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
    report("class.hasMenuName", windowClass.lpszMenuName != nullptr);

    report("window.style", static_cast<long long>(GetWindowLongA(mainWindow, GWL_STYLE) & 0xFFFFFFFFu));
    report("window.exStyle", static_cast<long long>(GetWindowLongA(mainWindow, GWL_EXSTYLE) & 0xFFFFFFFFu));
    RECT outer, client;
    GetWindowRect(mainWindow, &outer);
    GetClientRect(mainWindow, &client);
    report("window.left", outer.left);
    report("window.top", outer.top);
    report("window.width", outer.right - outer.left);
    report("window.height", outer.bottom - outer.top);
    report("client.width", client.right);
    report("client.height", client.bottom);
    RECT adjusted{0, 0, 125, 147};  // the face, and the frame Windows puts around it for these styles
    AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_EXSTYLE)));
    report("adjusted.width", adjusted.right - adjusted.left);
    report("adjusted.height", adjusted.bottom - adjusted.top);
    report("metric.borderWidth", GetSystemMetrics(SM_CXBORDER));
    report("metric.captionHeight", GetSystemMetrics(SM_CYCAPTION));
    report("metric.screenWidth", GetSystemMetrics(SM_CXSCREEN));
    report("metric.screenHeight", GetSystemMetrics(SM_CYSCREEN));
    RECT workArea{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    report("workArea.left", workArea.left);
    report("workArea.top", workArea.top);
    report("workArea.right", workArea.right);
    report("workArea.bottom", workArea.bottom);

    const HMENU systemMenu = GetSystemMenu(mainWindow, FALSE);
    const int items = GetMenuItemCount(systemMenu);
    std::printf("menu.commands");
    for (int i = 0; i < items; ++i) std::printf(" %u", GetMenuItemID(systemMenu, i));  // separators give 0
    std::printf("\n");

    reportBitmap("bitmap.face", faceBitmap);
    reportBitmap("bitmap.glyphs", glyphStripBitmap);
    reportBitmap("bitmap.lamps", bitLampBitmap);

    // What Windows says the window's dpi is (the manifest makes the program dpi-aware, so it is the
    // desktop's), and the scale the window chose for it.
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    report("dpi.window", getDpiForWindow ? static_cast<long long>(getDpiForWindow(mainWindow)) : -1);
    report("dpi.scale", currentFaceScale());
    // Moved to a monitor of 192 dpi and back to one of 96, as Windows tells a per-monitor-aware window: a
    // rectangle of the window's size at the new dpi (the face at the new scale and the frame at that dpi).
    using AdjustForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    const auto adjustForDpi = reinterpret_cast<AdjustForDpiCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    const auto windowAt = [&](int dpi, int left, int top) {
        const int scale = dpi >= 144 ? 2 : 1;
        RECT rect{0, 0, 125 * scale, 147 * scale};
        const DWORD style = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_EXSTYLE));
        if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
            AdjustWindowRectEx(&rect, style, FALSE, exStyle);
        }
        return RECT{left, top, left + rect.right - rect.left, top + rect.bottom - rect.top};
    };
    const auto dpiChanged = [&](const std::string& name, WPARAM dpis, LPARAM suggested, const RECT& place) {
        report((name + ".result").c_str(), MainWndProc(mainWindow, WM_DPICHANGED, dpis, suggested));
        RECT changedOuter, changedClient;
        GetWindowRect(mainWindow, &changedOuter);
        GetClientRect(mainWindow, &changedClient);
        report((name + ".left").c_str(), changedOuter.left - place.left);
        report((name + ".top").c_str(), changedOuter.top - place.top);
        report((name + ".scale").c_str(), currentFaceScale());
        report((name + ".client").c_str(), changedClient.right * 1000 + changedClient.bottom);
    };
    for (const int dpi : {192, 96}) {
        RECT suggested = windowAt(dpi, 40 + dpi, 30 + dpi);
        dpiChanged("dpiChanged" + std::to_string(dpi), MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested),
                   suggested);
    }
    // What no system sends: each must leave the window where it is, at scale 1.
    RECT before;
    GetWindowRect(mainWindow, &before);
    RECT offScreen = windowAt(192, 32767, 32767);
    RECT wrongSize{before.left, before.top, before.left + 3 * 192, before.top + 3 * 192};
    RECT good = windowAt(192, before.left, before.top);
    dpiChanged("dpiRefused.null", MAKEWPARAM(192, 192), 0, before);
    dpiChanged("dpiRefused.badPointer", MAKEWPARAM(192, 192), static_cast<LPARAM>(0x10), before);
    dpiChanged("dpiRefused.offScreen", MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&offScreen), before);
    dpiChanged("dpiRefused.wrongSize", MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&wrongSize), before);
    dpiChanged("dpiRefused.twoDpis", MAKEWPARAM(192, 96), reinterpret_cast<LPARAM>(&good), before);

    report("paint.result", MainWndProc(mainWindow, WM_PAINT, 0, 0));
    // The class is still registered, so a second start fails at the registration.
    const HWND first = mainWindow;
    report("secondStart", initApplication(instance, SW_SHOWNORMAL));
    report("secondStart.keptWindow", mainWindow == first);
    std::printf("secondStart.reason %s\n", startFailure());

    DestroyWindow(mainWindow);
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    report("quit.code", static_cast<long long>(message.wParam));
    std::fflush(stdout);
    return 0;
}
