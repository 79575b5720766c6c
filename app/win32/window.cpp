#include "win32/window.h"

#include <cstdint>

#include "calc_state.h"
#include "clipboard_export.h"
#include "engine.h"
#include "host.h"
#include "keypad.h"
#include "paint.h"
#include "placement.h"
#include "resource_ids.h"

namespace zifferon {

HWND mainWindow = nullptr;
HBITMAP faceBitmap = nullptr, glyphStripBitmap = nullptr, bitLampBitmap = nullptr;

namespace {

constexpr char NAME[] = "Zifferon";  // class name, title and icon name
constexpr UINT CENTRE_FLAGS = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;  // 0x001D

const char* failure = "";

void beep() { MessageBeep(0xFFFFFFFF); }

// Marks the whole client area without erasing it; the paint comes after the input already queued.
void markForPaint() { InvalidateRect(mainWindow, nullptr, FALSE); }

}  // namespace

int initApplication(HINSTANCE instance, int showCommand) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;  // 3; no CS_DBLCLKS, so a quick second press is a press
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, NAME);
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));  // 6
    windowClass.lpszClassName = NAME;
    failure = "";
    if (!RegisterClassA(&windowClass)) {
        failure = "cannot register the window class";
        return 0;
    }

    // 0x00CA0000: caption with a thin border, system menu and minimise button; hidden until ShowWindow.
    const HWND window = CreateWindowExA(WS_EX_TOPMOST, NAME, NAME, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                        FACE_WIDTH + GetSystemMetrics(SM_CXBORDER),
                                        FACE_HEIGHT + GetSystemMetrics(SM_CYCAPTION), nullptr, nullptr, instance,
                                        nullptr);
    if (!window) {
        failure = "cannot create the window";
        return 0;
    }

    faceBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(FACE_BITMAP_ID));
    glyphStripBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(GLYPH_STRIP_BITMAP_ID));
    bitLampBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(BIT_LAMP_BITMAP_ID));

    buildGlyphOffsets();
    installHost(HostEffects{.beep = beep, .repaint = markForPaint, .exportClipboard = copyToClipboard});
    installClipboard(placeOnClipboard);

    const HMENU systemMenu = GetSystemMenu(window, FALSE);
    DeleteMenu(systemMenu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(systemMenu, SC_MAXIMIZE, MF_BYCOMMAND);

    centreWindow(window);
    ShowWindow(window, showCommand);  // no UpdateWindow: the first paint comes through the message loop
    return 1;
}

const char* startFailure() { return failure; }

int centreWindow(HWND window) {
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
        return paintWindow();
    case WM_CHAR:
        handleKey(static_cast<std::uint16_t>(wParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        hitTestKey(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT paintWindow() {
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(mainWindow, &paint);
    const HDC surface = CreateCompatibleDC(target);
    const HGDIOBJ original = SelectObject(surface, faceBitmap);
    // The whole face on every paint; the system clips it to the invalid area.
    BitBlt(target, 0, 0, FACE_WIDTH, FACE_HEIGHT, surface, 0, 0, SRCCOPY);
    if (calc.showBits) {
        paintBits(target, surface);
    } else {
        paintGlyphs(target, surface);
    }
    SelectObject(surface, original);  // the bitmaps stay unselected between paints
    DeleteDC(surface);
    EndPaint(mainWindow, &paint);
    return 0;
}

void paintGlyphs(HDC target, HDC surface) {
    SelectObject(surface, glyphStripBitmap);
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        BitBlt(target, FIRST_CELL_X + CELL_PITCH * i, DISPLAY_TOP, GLYPH_WIDTH, GLYPH_HEIGHT, surface,
               calc.displayCells[i], 0, SRCCOPY);
    }
}

void paintBits(HDC target, HDC surface) {
    SelectObject(surface, bitLampBitmap);
    writeLampText();
    for (int i = 0; i < 32; ++i) {
        const int lampColumn = static_cast<int>(calc.bitPattern >> i & 1u);  // 0 off, 1 on
        BitBlt(target, lampX(i), DISPLAY_TOP, 1, LAMP_HEIGHT, surface, lampColumn, 0, SRCCOPY);
    }
}

void placeOnClipboard(const char* text, std::size_t) {
    // Always 33 bytes, movable and zero-filled: the text, its NUL and zeros behind it.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, CLIP_SIZE);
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
