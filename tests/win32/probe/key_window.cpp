// The least a Win32 program does to answer a key with a picture: a window whose client area is WIDTH x
// HEIGHT (the face's 125 x 147 unless the command line gives two numbers), two pictures made once before
// it shows, one BitBlt of the other picture on each WM_CHAR and of the current one on WM_PAINT. The
// yardstick for zifferon.exe's key-to-pixels time under Wine (bench/wine_key_paint.sh).
#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD EX_STYLE = WS_EX_TOPMOST;  // as zifferon.exe's
int width = 125, height = 147;
HDC pictures[2] = {nullptr, nullptr};
int shown = 0;

// A memory picture of the window's size in two colours, in the screen's own format.
HDC makePicture(COLORREF colour, COLORREF stripe) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(nullptr, screen);
    const HBRUSH fill = CreateSolidBrush(colour), stripes = CreateSolidBrush(stripe);
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, fill);
    for (int y = 0; y < height; y += 8) {
        const RECT row{0, y, width, y + 4};
        FillRect(memory, &row, stripes);
    }
    DeleteObject(fill);
    DeleteObject(stripes);
    return memory;
}

LRESULT CALLBACK keyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC target = BeginPaint(window, &paint);
        BitBlt(target, 0, 0, width, height, pictures[shown], 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CHAR: {
        shown ^= 1;
        const HDC target = GetDC(window);
        BitBlt(target, 0, 0, width, height, pictures[shown], 0, 0, SRCCOPY);
        ReleaseDC(window, target);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    SetProcessDPIAware();  // its pixels are the screen's, as zifferon.exe's are
    int w = 0, h = 0;
    if (std::sscanf(commandLine, "%d %d", &w, &h) == 2 && w > 0 && h > 0) {
        width = w;
        height = h;
    }
    pictures[0] = makePicture(RGB(0, 0, 0), RGB(0, 160, 0));
    pictures[1] = makePicture(RGB(0, 160, 0), RGB(0, 0, 0));
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = keyProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.lpszClassName = "KeyWindow";
    if (!RegisterClassA(&windowClass)) return 1;
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, STYLE, FALSE, EX_STYLE);
    const HWND window = CreateWindowExA(EX_STYLE, "KeyWindow", "Key window", STYLE, 0, 0, outer.right - outer.left,
                                        outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, showCommand);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
