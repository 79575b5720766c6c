#include "win32/window.h"

#include <cstdint>

#include "shell.h"

namespace zifferon {

HWND mainWindow = nullptr;
HBITMAP faceBitmap = nullptr, glyphStripBitmap = nullptr, bitLampBitmap = nullptr;

namespace {

constexpr char NAME[] = "Zifferon";  // class name, title and icon name
constexpr UINT CENTRE_FLAGS = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;

void beep() { MessageBeep(0xFFFFFFFF); }

// Marks the whole client area without erasing it; the paint comes after the input already queued.
void markForPaint() { InvalidateRect(mainWindow, nullptr, FALSE); }

}  // namespace

int initApplication(HINSTANCE instance, int showCommand) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;  // no CS_DBLCLKS, so a quick second press is a press
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = NAME;
    if (!RegisterClassA(&windowClass)) return 0;

    // Caption with a thin border, system menu and minimise button; hidden until ShowWindow.
    const HWND window = CreateWindowExA(WS_EX_TOPMOST, NAME, NAME, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                        FACE_WIDTH + GetSystemMetrics(SM_CXBORDER),
                                        FACE_HEIGHT + GetSystemMetrics(SM_CYCAPTION), nullptr, nullptr, instance,
                                        nullptr);
    if (!window) return 0;

    faceBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(103));
    glyphStripBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(102));
    bitLampBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(104));

    if (startShell(BackendEffects{.beep = beep, .markForPaint = markForPaint, .putOnClipboard = placeOnClipboard})) {
        return 0;
    }

    const HMENU systemMenu = GetSystemMenu(window, FALSE);
    DeleteMenu(systemMenu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(systemMenu, SC_MAXIMIZE, MF_BYCOMMAND);

    centreOnScreen(window);
    ShowWindow(window, showCommand);  // no UpdateWindow: the first paint comes through the message loop
    return 1;
}

int centreOnScreen(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    const WindowPosition position =
        centreWindow(static_cast<std::int16_t>(outer.right - outer.left), static_cast<std::int16_t>(outer.bottom - outer.top),
                     static_cast<std::int16_t>(GetSystemMetrics(SM_CXSCREEN)),
                     static_cast<std::int16_t>(GetSystemMetrics(SM_CYSCREEN)));
    if (!position.moved) return 0;
    SetWindowPos(window, nullptr, position.x, position.y, 0, 0, CENTRE_FLAGS);
    return 1;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    mainWindow = window;  // set already while CreateWindowEx is still sending the creation messages
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_PAINT:
        return paintClientArea();
    case WM_CHAR:
        typeKey(static_cast<std::uint16_t>(wParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        pressAt(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT paintClientArea() {
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(mainWindow, &paint);
    const HDC surface = CreateCompatibleDC(target);
    const HBITMAP sources[] = {faceBitmap, glyphStripBitmap, bitLampBitmap};
    const HGDIOBJ original = SelectObject(surface, faceBitmap);
    // The whole face on every paint; the system clips it to the invalid area.
    const PaintPlan plan = planPaint();
    for (int i = 0; i < plan.count; ++i) {
        const PaintStep& step = plan.steps[static_cast<std::size_t>(i)];
        SelectObject(surface, sources[static_cast<std::size_t>(step.source)]);
        BitBlt(target, step.dx, step.dy, step.w, step.h, surface, step.sx, step.sy, SRCCOPY);
    }
    SelectObject(surface, original);  // the bitmaps stay unselected between paints
    DeleteDC(surface);
    EndPaint(mainWindow, &paint);
    return 0;
}

void placeOnClipboard(const char* text, std::size_t) {
    // Always 33 bytes, movable and zero-filled: the text, its NUL and zeros behind it.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MAX_COPY_LENGTH + 1);
    if (!block) return;
    if (char* bytes = static_cast<char*>(GlobalLock(block))) {
        lstrcpyA(bytes, text);
        GlobalUnlock(block);
    }
    // Another program holding the clipboard open ends the copy here; the block is then ours to free.
    if (!OpenClipboard(mainWindow)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);  // from here on the block belongs to the clipboard
    CloseClipboard();
}

}  // namespace zifferon
