#include "window.h"

#include <algorithm>
#include <cstdint>

#include "clipboard_keys.h"
#include "message_guard.h"
#include "msaa.h"
#include "resource_ids.h"
#include "shell.h"

namespace zifferon {

HWND mainWindow = nullptr;
HBITMAP faceBitmap = nullptr, glyphStripBitmap = nullptr, bitLampBitmap = nullptr;

namespace {

constexpr char NAME[] = "Zifferon";  // class name, title and icon name
// Caption with a thin border, system menu and minimise button; no sizing frame, no maximise button.
constexpr DWORD STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD EX_STYLE = WS_EX_TOPMOST;
constexpr UINT CENTRE_FLAGS = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;

const char* failure = "";
int scale = 1;
SIZE heldSize{};  // the outer size that gives a client area of exactly the face times the scale
HBRUSH backgroundBrush = nullptr;

// Looked up at run time: Windows 10 (1607) and later have them, older Windows does not.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
GetDpiForWindowCall getDpiForWindow = nullptr;
AdjustWindowRectExForDpiCall adjustWindowRectExForDpi = nullptr;

void lookUpDpiCalls() {
    const HMODULE user = GetModuleHandleA("user32.dll");
    if (!user) return;
    getDpiForWindow =
        reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void (*)()>(GetProcAddress(user, "GetDpiForWindow")));
    adjustWindowRectExForDpi = reinterpret_cast<AdjustWindowRectExForDpiCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
}

// The window's dots per inch; before there is a window, or without GetDpiForWindow, the screen's.
int dpiOf(HWND window) {
    if (window && getDpiForWindow) {
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : DEFAULT_DPI;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DEFAULT_DPI;
}

// Grows a client rectangle by the frame the platform draws around it at dpi for this style.
void addFrame(RECT& rect, int dpi) {
    if (!adjustWindowRectExForDpi || !adjustWindowRectExForDpi(&rect, STYLE, FALSE, EX_STYLE, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&rect, STYLE, FALSE, EX_STYLE);
    }
}

// The work area (the screen less the taskbar) of a monitor; without one, the primary monitor's.
RECT workAreaOf(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcWork;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

struct Size {
    int scale;
    SIZE outer;
};

// The scale at dpi on a work area, and the outer size whose client area is the face at that scale: the
// largest scale at which the whole window, its frame too, fits the work area.
Size sizeFor(int dpi, const RECT& workArea) {
    RECT frame{0, 0, 0, 0};
    addFrame(frame, dpi);
    const int s = faceScale(dpi, FACE_WIDTH, FACE_HEIGHT, (workArea.right - workArea.left) - (frame.right - frame.left),
                            (workArea.bottom - workArea.top) - (frame.bottom - frame.top));
    RECT outer{0, 0, FACE_WIDTH * s, FACE_HEIGHT * s};
    addFrame(outer, dpi);
    return {s, {outer.right - outer.left, outer.bottom - outer.top}};
}

// Sets the scale and the held size for dpi on a work area.
void chooseSize(int dpi, const RECT& workArea) {
    const Size size = sizeFor(dpi, workArea);
    scale = size.scale;
    heldSize = size.outer;
}

// True when a WM_DPICHANGED's rectangle is one Windows itself would suggest: readable (a message another
// program sends carries a pointer into its own memory), inside the virtual screen, and of the size the
// window takes at the new dpi (as WM_GETDPISCALEDSIZE told Windows), or, where Windows does not ask that,
// of the window's present size scaled to the new dpi.
bool suggestionFits(HWND window, int dpi, const RECT* suggested) {
    if (!readable(suggested, sizeof(RECT))) return false;
    const RECT r = *suggested;
    const LONG left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (r.left < left || r.top < top || r.right > left + GetSystemMetrics(SM_CXVIRTUALSCREEN) ||
        r.bottom > top + GetSystemMetrics(SM_CYVIRTUALSCREEN)) {
        return false;
    }
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const SIZE exact = sizeFor(dpi, workAreaOf(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST))).outer;
    if (w == exact.cx && h == exact.cy) return true;
    RECT now;
    const int old = dpiOf(window);
    if (!GetWindowRect(window, &now) || old <= 0) return false;
    const LONG scaledW = MulDiv(now.right - now.left, dpi, old), scaledH = MulDiv(now.bottom - now.top, dpi, old);
    return w >= scaledW - 1 && w <= scaledW + 1 && h >= scaledH - 1 && h <= scaledH + 1;
}

// Gives the window the held size, then corrects it by what its real frame takes, should that differ from
// what the platform said the frame would take (Wine draws every frame at the desktop's dpi, for one).
void applySize(HWND window, UINT flags) {
    SetWindowPos(window, nullptr, 0, 0, heldSize.cx, heldSize.cy, flags | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    if (!GetClientRect(window, &client) || IsIconic(window)) return;
    const LONG dx = FACE_WIDTH * scale - client.right, dy = FACE_HEIGHT * scale - client.bottom;
    if (dx == 0 && dy == 0) return;
    // Once: should the platform still keep the window wider than the face, the rest shows background.
    heldSize.cx += dx;
    heldSize.cy += dy;
    SetWindowPos(window, nullptr, 0, 0, heldSize.cx, heldSize.cy, flags | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void beep() { MessageBeep(0xFFFFFFFF); }

// The bitmaps, each kept selected in a memory DC of its own from the first paint on: a selection for every
// paint is what a paint cost most under Wine.
HDC faceSurface = nullptr, glyphStripSurface = nullptr, bitLampSurface = nullptr;
// The window's picture: the face at the window's scale as the last paint left it, in a memory DC of its own.
// A paint draws what changed into it and copies the invalid part of the window from it.
HDC windowPicture = nullptr;
HBITMAP windowPictureBitmap = nullptr;
int pictureScale = 0;         // the scale the picture is drawn at; 0 while there is none
bool displayChanged = false;  // the display changed since the picture was drawn
bool typing = false;          // a typed key is being handled
bool paintAfterKey = false;   // its paint is due once it is handled
bool paintWaiting = false;    // the display's part is marked invalid, and WM_PAINT has not come yet

// The display's part of the client area, in window pixels: all that a paint after the first changes.
RECT displayPart() {
    const FaceRect area = paintArea(PaintScope::Display);
    return {area.x * scale, area.y * scale, (area.x + area.width) * scale, (area.y + area.height) * scale};
}

// Marks the display's part of the client area without erasing it; the paint comes after the input already
// queued. Nothing else of the face changes. A typed key with no key, press or posted message behind it and no
// paint waiting before it is painted as soon as it is handled (typeAndPaint): the paint Windows would deliver
// next, without the round through the queue, BeginPaint and EndPaint, which under Wine cost more than the
// paint itself.
void markForPaint() {
    displayChanged = true;
    if (typing && !paintWaiting && pictureScale == scale &&
        !HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE))) {
        paintAfterKey = true;
        return;
    }
    paintWaiting = true;
    const RECT part = displayPart();
    InvalidateRect(mainWindow, &part, FALSE);
}

// Carries out the plan of scope onto target, each step copied from its bitmap at the face scale.
void drawPlan(HDC target, PaintScope scope) {
    const HDC sources[] = {faceSurface, glyphStripSurface, bitLampSurface};
    const PaintPlan plan = planPaint(scope);
    for (int i = 0; i < plan.count; ++i) {
        const PaintStep& step = plan.steps[static_cast<std::size_t>(i)];
        const HDC source = sources[static_cast<std::size_t>(step.source)];
        if (scale == 1) {
            BitBlt(target, step.dx, step.dy, step.w, step.h, source, step.sx, step.sy, SRCCOPY);
        } else {
            StretchBlt(target, step.dx * scale, step.dy * scale, step.w * scale, step.h * scale, source, step.sx,
                       step.sy, step.w, step.h, SRCCOPY);
        }
    }
}

HDC surfaceWith(HDC target, HBITMAP bitmap) {
    const HDC surface = CreateCompatibleDC(target);
    if (surface) SelectObject(surface, bitmap);
    return surface;
}

// The window's picture at the present scale, the whole face drawn into it; false when it cannot be made.
bool makeWindowPicture(HDC target) {
    if (!faceSurface) {
        faceSurface = surfaceWith(target, faceBitmap);
        glyphStripSurface = surfaceWith(target, glyphStripBitmap);
        bitLampSurface = surfaceWith(target, bitLampBitmap);
    }
    if (!windowPicture) windowPicture = CreateCompatibleDC(target);
    const HBITMAP bitmap = CreateCompatibleBitmap(target, FACE_WIDTH * scale, FACE_HEIGHT * scale);
    if (!windowPicture || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        return false;
    }
    SelectObject(windowPicture, bitmap);
    if (windowPictureBitmap) DeleteObject(windowPictureBitmap);
    windowPictureBitmap = bitmap;
    // Each face pixel becomes scale x scale window pixels of exactly its colour: no blending.
    SetStretchBltMode(windowPicture, COLORONCOLOR);
    drawPlan(windowPicture, PaintScope::WholeFace);
    pictureScale = scale;
    return true;
}

// The display drawn into the window's picture and copied from it into the window, at once.
void paintDisplayNow() {
    displayChanged = false;
    drawPlan(windowPicture, PaintScope::Display);
    if (const HDC target = GetDC(mainWindow)) {
        const RECT part = displayPart();
        BitBlt(target, part.left, part.top, part.right - part.left, part.bottom - part.top, windowPicture, part.left,
               part.top, SRCCOPY);
        ReleaseDC(mainWindow, target);
    }
    accessibleAfterPaint(mainWindow);
}

// A typed character code, then its paint when markForPaint found it due at once.
void typeAndPaint(std::uint16_t code) {
    typing = true;
    typeKey(code);
    typing = false;
    if (!paintAfterKey) return;
    paintAfterKey = false;
    paintDisplayNow();
}

}  // namespace

int initApplication(HINSTANCE instance, int showCommand) {
    failure = "";
    WNDCLASSA windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW;  // no CS_DBLCLKS, so a quick second press is a press
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, NAME);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = NAME;
    if (!RegisterClassA(&windowClass)) {
        failure = "cannot register the window class";
        return 0;
    }

    // The screen's dpi first; the window's own, once it is on a monitor, may differ under per-monitor dpi.
    // It is centred on the primary monitor, so that monitor's work area is the room it has.
    lookUpDpiCalls();
    const RECT workArea = workAreaOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    chooseSize(dpiOf(nullptr), workArea);
    // Hidden until ShowWindow.
    const HWND window = CreateWindowExA(EX_STYLE, NAME, NAME, STYLE, 0, 0, heldSize.cx, heldSize.cy, nullptr, nullptr,
                                        instance, nullptr);
    if (!window) {
        failure = "cannot create the window";
        return 0;
    }
    chooseSize(dpiOf(window), workArea);
    applySize(window, SWP_NOREDRAW);

    faceBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(FACE_BITMAP_ID));
    glyphStripBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(GLYPH_STRIP_BITMAP_ID));
    bitLampBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(BIT_LAMP_BITMAP_ID));

    if (!screenPostedMessages(window)) {
        failure = "cannot screen the window's messages";
        DestroyWindow(window);
        return 0;
    }
    if (const char* reason =
            startShell(BackendEffects{.beep = beep, .repaint = markForPaint, .putOnClipboard = placeOnClipboard})) {
        failure = reason;
        DestroyWindow(window);
        return 0;
    }
    // Where a frame cannot be as narrow as the face, the client area's rest shows the face's own
    // background colour, not the class's white.
    if (!backgroundBrush) {
        backgroundBrush =
            CreateSolidBrush(RGB(PANEL_COLOUR >> 16 & 0xFF, PANEL_COLOUR >> 8 & 0xFF, PANEL_COLOUR & 0xFF));
    }

    const HMENU systemMenu = GetSystemMenu(window, FALSE);
    DeleteMenu(systemMenu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(systemMenu, SC_MAXIMIZE, MF_BYCOMMAND);

    centreOnScreen(window);
    // A maximised start (a shortcut set to Run: Maximized, start /max) starts normal: the window has one
    // size, and a maximised state would only move it to the corner of the screen.
    if (showCommand == SW_SHOWMAXIMIZED) showCommand = SW_SHOWNORMAL;
    ShowWindow(window, showCommand);  // no UpdateWindow: the first paint comes through the message loop
    return 1;
}

const char* startFailure() { return failure; }

int currentFaceScale() { return scale; }

int centreOnScreen(HWND window) {
    RECT outer;
    GetWindowRect(window, &outer);
    const WindowPosition position = centreWindow(static_cast<std::int16_t>(outer.right - outer.left),
                                                 static_cast<std::int16_t>(outer.bottom - outer.top),
                                                 static_cast<std::int16_t>(GetSystemMetrics(SM_CXSCREEN)),
                                                 static_cast<std::int16_t>(GetSystemMetrics(SM_CYSCREEN)));
    if (!position.moved) return 0;
    SetWindowPos(window, nullptr, position.x, position.y, 0, 0, CENTRE_FLAGS);
    return 1;
}

namespace {

// Every message handled here, and what another program can do with it, posted or sent with any parameters:
//   WM_PAINT, WM_ERASEBKGND     paint what is shown already; the device context in wParam is never used
//   WM_SETREDRAW                nothing: painting is never turned off
//   WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_RBUTTONDOWN
//                               type keys and press them, as typing and clicking do
//   WM_SYSCOMMAND               the system menu's commands, Size and Maximize refused
//   PASTE_READ_DONE, WM_TIMER   end a paste: the first only once its reading thread is done, the second only
//                               once the paste's time is up (clipboard_keys.cpp)
//   WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_ENTERMENULOOP, WM_EXITMENULOOP
//                               set and remove the message screen of the system's modal loops; posted,
//                               nothing
//   the messages message_guard.h lists (WM_DESTROY, WM_GETOBJECT, WM_SETFOCUS and those with pointers)
//                               nothing when posted; WM_GETDPISCALEDSIZE and WM_DPICHANGED are taken only
//                               from this thread, as the system sends them while it moves the window, and
//                               their pointers are checked first
LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT answer = 0; answerAccessibility(window, message, wParam, lParam, answer)) return answer;
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP: modalLoop(true); break;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP: modalLoop(false); break;
    case WM_PAINT: return paintClientArea();
    case WM_ERASEBKGND:
        return 1;  // every paint covers the whole client area itself; the class's white would only flash
    case WM_SETREDRAW:
        // The window never turns its own painting off; another program asking it to, posted or sent, would
        // leave the face showing the display as it was, whatever the keys did.
        return 0;
    case WM_KEYDOWN:
        // Ctrl+V, Shift+Insert, Ctrl+C and Ctrl+Insert; every other key types through its WM_CHAR.
        if (clipboardKey(window, wParam)) return 0;
        break;
    case PASTE_READ_DONE: pasteRead(wParam); return 0;
    case WM_TIMER:
        if (wParam == PASTE_TIMER) {
            pasteTimeUp();
            return 0;
        }
        break;
    case WM_CHAR: typeAndPaint(static_cast<std::uint16_t>(wParam)); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        pressAt(faceCoordinate(static_cast<std::int16_t>(LOWORD(lParam)), scale),
                faceCoordinate(static_cast<std::int16_t>(HIWORD(lParam)), scale));
        break;
    case WM_GETMINMAXINFO:
        // Smallest, largest and maximised: all the one size, so neither frame nor platform can change it,
        // and a maximised window would stay where it is.
        if (auto* limits = reinterpret_cast<MINMAXINFO*>(lParam); limits && heldSize.cx > 0) {
            limits->ptMinTrackSize = limits->ptMaxTrackSize = limits->ptMaxSize = {heldSize.cx, heldSize.cy};
            RECT outer;
            if (GetWindowRect(window, &outer)) limits->ptMaxPosition = {outer.left, outer.top};
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The menu has no Size or Maximize, but the keyboard, the frame or another program can still send them.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_SIZE) return 0;
        break;
    case WM_WINDOWPOSCHANGING: {
        // Moves pass; a new size from anyone becomes the held size. A minimised window has its icon's size.
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!position) break;
        // ShowWindow(SW_MAXIMIZE) from another program marks the window maximised before it moves it:
        // the mark goes and the window stays where it is, normal, so that a click still finds its key.
        if (const LONG style = GetWindowLongA(window, GWL_STYLE); style & WS_MAXIMIZE) {
            SetWindowLongA(window, GWL_STYLE, style & ~WS_MAXIMIZE);
            position->flags |= SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED;
        }
        if (!(position->flags & SWP_NOSIZE) && !IsIconic(window) && heldSize.cx > 0) {
            position->cx = heldSize.cx;
            position->cy = heldSize.cy;
        }
        break;
    }
    case WM_GETDPISCALEDSIZE: {
        // Before a move to a monitor of another dpi: the size the window will take there, which Windows
        // then suggests in WM_DPICHANGED. Any other sender gets Windows's own answer.
        auto* size = reinterpret_cast<SIZE*>(lParam);
        if (!sentFromThisThread() || !writable(size, sizeof *size)) break;
        *size = sizeFor(LOWORD(wParam), workAreaOf(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST))).outer;
        return TRUE;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another dpi: the new scale, the suggested place, the exact client size.
        // A message another program made up, with a rectangle Windows would not suggest, is ignored.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        const int dpi = LOWORD(wParam);
        if (!sentFromThisThread() || dpi <= 0 || dpi != HIWORD(wParam) || !suggestionFits(window, dpi, suggested)) {
            return 0;
        }
        const RECT place = *suggested;
        chooseSize(dpi, workAreaOf(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST)));
        SetWindowPos(window, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        applySize(window, 0);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    mainWindow = window;  // set already while CreateWindowEx is still sending the creation messages
    const LRESULT result = handleMessage(window, message, wParam, lParam);
    // Whatever the message was, once the keys it worked are all handled a screen reader hears them.
    if (announcementWaiting()) accessibleAfterInput(window);
    return result;
}

LRESULT paintClientArea() {
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(mainWindow, &paint);
    const RECT& part = paint.rcPaint;
    if (pictureScale == scale || makeWindowPicture(target)) {
        if (displayChanged) drawPlan(windowPicture, PaintScope::Display);
        // The invalid part of the face, from the picture; the rest of the face shows what it showed.
        const LONG right = std::min<LONG>(part.right, FACE_WIDTH * scale);
        const LONG bottom = std::min<LONG>(part.bottom, FACE_HEIGHT * scale);
        if (part.left < right && part.top < bottom) {
            BitBlt(target, part.left, part.top, right - part.left, bottom - part.top, windowPicture, part.left,
                   part.top, SRCCOPY);
        }
    } else {
        // Without a picture the whole face is drawn straight into the window; the system clips it.
        SetStretchBltMode(target, COLORONCOLOR);
        drawPlan(target, PaintScope::WholeFace);
    }
    displayChanged = false;
    paintWaiting = false;
    if (part.right > FACE_WIDTH * scale || part.bottom > FACE_HEIGHT * scale) {
        RECT client;
        GetClientRect(mainWindow, &client);
        const RECT right{FACE_WIDTH * scale, 0, client.right, client.bottom};
        const RECT below{0, FACE_HEIGHT * scale, FACE_WIDTH * scale, client.bottom};
        if (right.left < right.right) FillRect(target, &right, backgroundBrush);
        if (below.top < below.bottom) FillRect(target, &below, backgroundBrush);
    }
    EndPaint(mainWindow, &paint);
    accessibleAfterPaint(mainWindow);
    return 0;
}

void placeOnClipboard(const char* text, std::size_t length) {
    // The shell's whole block, movable: the text, its NUL and zeros behind it.
    const std::size_t size = clipboardBlockSize(length);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return;
    if (char* bytes = static_cast<char*>(GlobalLock(block))) {
        CopyMemory(bytes, text, size);
        GlobalUnlock(block);
    }
    // Another program may hold the clipboard open for a moment (a clipboard manager reading it): the copy
    // tries again for a tenth of a second, then gives up with one beep, the block ours to free.
    constexpr int OPEN_TRIES = 10;
    constexpr DWORD OPEN_RETRY_MS = 10;
    for (int tries = 1; !OpenClipboard(mainWindow); ++tries) {
        if (tries == OPEN_TRIES) {
            GlobalFree(block);
            refuseCopy();
            return;
        }
        Sleep(OPEN_RETRY_MS);
    }
    const bool placed = EmptyClipboard() && SetClipboardData(CF_TEXT, block);  // then the block is the clipboard's
    CloseClipboard();
    if (!placed) {
        GlobalFree(block);
        refuseCopy();
    }
}

}  // namespace zifferon
