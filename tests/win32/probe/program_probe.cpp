// A console program the Wine tests run beside zifferon.exe, to ask Windows what a person cannot see from
// outside, or to be another program on the same desktop, one "name value" line each:
//   version FILE      the version record of FILE (its fixed numbers and the strings Explorer shows);
//   icons FILE        the sizes in FILE's first icon resource;
//   shortcut LNK      what the shortcut LNK resolves to, then starts it as Explorer does and waits for the
//                     started program's window (and leaves it running);
//   poke              from this second process, tries to resize and maximise the running Zifferon window
//                     the ways another program can, and reports its outer and client sizes after each try;
//   state             the running Zifferon window's place, size and maximised state;
//   dpi               sends and posts the running window WM_DPICHANGED messages no system would, with no,
//                     a bad and a bogus rectangle, and reports its place and size after each;
//   hold-clipboard    opens the clipboard and keeps it open until ended;
//   stall-clipboard   owns the clipboard with its text rendered on request, and takes a minute over each
//                     request, answering none;
//   set-clipboard HEX puts the bytes HEX (two hex digits each) on the clipboard as CF_UNICODETEXT, one
//                     unit per byte and nothing else in the block, and ends;
//   post-all [FROM TO] posts the running window every message number from 0 to 0x3FF (or FROM to TO) but
//                     WM_CLOSE, WM_QUIT and WM_POPUPSYSTEMMENU, and WM_USER, WM_APP and the window's own
//                     WM_APP+1 and WM_APP+0x41, each with wParam 0 and lParam 0, -1 and a pointer into nowhere;
//   hold-file FILE    opens FILE sharing it with nobody and keeps it open until ended;
//   run LINE          starts the command line LINE as Windows starts a registered command (CreateProcess
//                     with no program name) and waits for its end: its exit code.
// It decides nothing about what is right; the tests do.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void report(const char* name, const std::string& value) { std::printf("%s %s\n", name, value.c_str()); }
void report(const char* name, long long value) { std::printf("%s %lld\n", name, value); }

int version(const char* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    report("version.size", static_cast<long long>(size));
    if (size == 0) return 1;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(file, 0, size, block.data())) return 1;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        const auto dotted = [](DWORD high, DWORD low) {
            return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
                   std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
        };
        report("version.fixedFile", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        report("version.fixedProduct", dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
        report("version.fileType", static_cast<long long>(fixed->dwFileType));
    }
    report("icon.count", static_cast<long long>(ExtractIconExA(file, -1, nullptr, nullptr, 0)));
    for (const char* name : {"ProductName", "FileDescription", "FileVersion", "ProductVersion", "CompanyName",
                             "OriginalFilename", "LegalCopyright"}) {
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* text = nullptr;
        if (VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) && text) {
            report((std::string("version.") + name).c_str(), text);
        }
    }
    return 0;
}

void reportSizes(HWND window, const char* after) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    char line[160];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld %ld %ld", outer.left, outer.top, outer.right - outer.left,
                  outer.bottom - outer.top, client.right, client.bottom);
    report((std::string("sizes.") + after).c_str(), line);
    report((std::string("zoomed.") + after).c_str(), IsZoomed(window) ? 1 : 0);
}

// The running Zifferon window, waited for up to ten seconds.
HWND zifferonWindow() {
    HWND window = nullptr;
    for (int tries = 0; tries < 200 && !window; ++tries) {
        window = FindWindowA("Zifferon", "Zifferon");
        if (!window) Sleep(50);
    }
    report("found", window ? 1 : 0);
    return window;
}

// Waits for the window to have handled what was sent or posted before (SendMessage returns when the window
// procedure has), and for Wine and the window manager to carry a change out on the X side.
void settle(HWND window) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    Sleep(300);
}

int poke() {
    const HWND window = zifferonWindow();
    if (!window) return 1;
    const auto settle = [&] { ::settle(window); };
    settle();
    reportSizes(window, "atStart");
    // Resizing calls first, while the window is in its normal state; maximising last.
    SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    reportSizes(window, "setWindowPosSize");
    MoveWindow(window, 30, 40, 60, 70, TRUE);
    settle();
    reportSizes(window, "moveWindow");
    SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle();
    reportSizes(window, "setWindowPosMove");
    // The Size command as the keyboard gives it: the sizing loop, then the arrow keys and Return.
    PostMessageA(window, WM_SYSCOMMAND, SC_SIZE, 0);
    Sleep(200);
    for (const WPARAM key : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
        PostMessageA(window, WM_KEYDOWN, key, 1);
        PostMessageA(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        Sleep(30);
    }
    settle();
    reportSizes(window, "size");
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0, SMTO_BLOCK, 5000, &ignored);
    settle();
    reportSizes(window, "maximize");
    ShowWindow(window, SW_MAXIMIZE);
    settle();
    reportSizes(window, "showMaximized");
    return 0;
}

int state() {
    const HWND window = zifferonWindow();
    if (!window) return 1;
    settle(window);
    reportSizes(window, "now");
    report("visible", IsWindowVisible(window) ? 1 : 0);
    report("style.maximize", (GetWindowLongA(window, GWL_STYLE) & WS_MAXIMIZE) ? 1 : 0);
    return 0;
}

int dpi() {
    const HWND window = zifferonWindow();
    if (!window) return 1;
    settle(window);
    reportSizes(window, "atStart");
    const WPARAM dpi192 = MAKEWPARAM(192, 192);
    PostMessageA(window, WM_DPICHANGED, dpi192, 0);
    settle(window);
    reportSizes(window, "postedNull");
    // An address no process has: a posted message's pointer is never translated.
    PostMessageA(window, WM_DPICHANGED, dpi192, static_cast<LPARAM>(0x10));
    settle(window);
    reportSizes(window, "postedBadPointer");
    RECT outer{};
    GetWindowRect(window, &outer);
    RECT bogus{32767, 32767, 32767 + 2 * (outer.right - outer.left), 32767 + 2 * (outer.bottom - outer.top)};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_DPICHANGED, dpi192, reinterpret_cast<LPARAM>(&bogus), SMTO_BLOCK, 5000, &ignored);
    settle(window);
    reportSizes(window, "sentBogusRectangle");
    report("alive", IsWindow(window) ? 1 : 0);
    return 0;
}

int postAll(UINT first, UINT last) {
    const HWND window = zifferonWindow();
    if (!window) return 1;
    std::vector<UINT> messages;
    // Closing is what WM_CLOSE and WM_QUIT ask of any window, and the taskbar posts WM_POPUPSYSTEMMENU to
    // open the window's menu, which then has the keys until it is closed: each does what it asks.
    constexpr UINT POPUP_SYSTEM_MENU = 0x313;
    for (UINT message = first; message <= last; ++message) {
        if (message != WM_CLOSE && message != WM_QUIT && message != POPUP_SYSTEM_MENU) messages.push_back(message);
    }
    for (const UINT message : {UINT{WM_USER}, UINT{WM_APP}, UINT{WM_APP + 1}, UINT{WM_APP + 0x41}}) {
        messages.push_back(message);
    }
    long long posted = 0;
    for (const UINT message : messages) {
        for (const LPARAM lParam : {LPARAM{0}, LPARAM{-1}, LPARAM{0x10}}) {
            if (PostMessageA(window, message, 0, lParam)) ++posted;
        }
        // Now and then the window's queue is given time to empty.
        if (message % 64 == 0) settle(window);
    }
    report("posted", posted);
    settle(window);
    report("alive", IsWindow(window) ? 1 : 0);
    return 0;
}

int holdFile(const char* file) {
    wchar_t path[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, file, -1, path, MAX_PATH);
    const HANDLE held = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    report("held", held != INVALID_HANDLE_VALUE ? 1 : 0);
    std::fflush(stdout);
    if (held == INVALID_HANDLE_VALUE) return 1;
    Sleep(INFINITE);
    return 0;
}

int run(const char* line) {
    wchar_t command[4096];
    MultiByteToWideChar(CP_UTF8, 0, line, -1, command, 4096);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        report("started", 0);
        return 1;
    }
    report("started", 1);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    report("exit", static_cast<long long>(code));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

int icons(const char* file) {
    const HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return 1;
    std::string sizes;
    // The first icon group: its directory names the size of each picture (0 for 256).
    EnumResourceNamesA(
        module, MAKEINTRESOURCEA(14),  // RT_GROUP_ICON
        [](HMODULE from, LPCSTR, LPSTR name, LONG_PTR out) -> BOOL {
            const HRSRC found = FindResourceA(from, name, MAKEINTRESOURCEA(14));
            const auto* bytes =
                found ? static_cast<const unsigned char*>(LockResource(LoadResource(from, found))) : nullptr;
            if (!bytes) return FALSE;
            const int count = bytes[4] | bytes[5] << 8;
            auto& text = *reinterpret_cast<std::string*>(out);
            for (int i = 0; i < count; ++i) {
                const int width = bytes[6 + 14 * i];
                if (!text.empty()) text += ' ';
                text.append(std::to_string(width == 0 ? 256 : width));
            }
            return FALSE;  // the first group only
        },
        reinterpret_cast<LONG_PTR>(&sizes));
    report("icon.sizes", sizes);
    FreeLibrary(module);
    return 0;
}

std::string narrow(const wchar_t* text) {
    char bytes[MAX_PATH * 4] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

int shortcut(const char* file) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t path[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, file, -1, path, MAX_PATH);
    IShellLinkW* link = nullptr;
    IPersistFile* persisted = nullptr;
    wchar_t target[MAX_PATH] = L"";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persisted))) &&
        SUCCEEDED(persisted->Load(path, STGM_READ))) {
        link->GetPath(target, MAX_PATH, nullptr, 0);
    }
    if (persisted) persisted->Release();
    if (link) link->Release();
    report("shortcut.target", narrow(target));
    report("shortcut.targetExists", GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES ? 1 : 0);

    // As Explorer starts it: the shortcut itself, which the shell resolves. The shell may start the
    // program without handing back its process, so the program is known by its window.
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_FLAG_NO_UI;
    start.lpFile = path;
    start.nShow = SW_SHOWNORMAL;
    report("shortcut.started", ShellExecuteExW(&start) ? 1 : 0);
    HWND window = nullptr;
    for (int tries = 0; tries < 400 && !(window && IsWindowVisible(window)); ++tries) {
        window = FindWindowA("Zifferon", "Zifferon");
        if (!(window && IsWindowVisible(window))) Sleep(50);
    }
    report("shortcut.window", window ? 1 : 0);
    DWORD process = 0;
    if (window) GetWindowThreadProcessId(window, &process);
    wchar_t image[MAX_PATH] = L"";
    DWORD length = MAX_PATH;
    if (const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)) {
        QueryFullProcessImageNameW(running, 0, image, &length);
        CloseHandle(running);
    }
    report("shortcut.program", narrow(image));
    return 0;
}

int holdClipboard() {
    if (!OpenClipboard(nullptr)) return 1;
    report("held", 1);
    std::fflush(stdout);
    Sleep(60000);
    CloseClipboard();
    return 0;
}

LRESULT CALLBACK stallingOwner(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_RENDERFORMAT) {
        report("asked", static_cast<long long>(wParam));
        std::fflush(stdout);
        Sleep(60000);
        report("answered", 0);
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int stallClipboard() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = stallingOwner;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "StallingOwner";
    RegisterClassA(&windowClass);
    const HWND owner =
        CreateWindowExA(0, "StallingOwner", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (!owner || !OpenClipboard(owner)) return 1;
    EmptyClipboard();
    // Both formats rendered on request only.
    SetClipboardData(CF_UNICODETEXT, nullptr);
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    report("owner", 1);
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

int setClipboard(const char* hex) {
    const std::size_t units = std::strlen(hex) / 2;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
    auto* text = static_cast<wchar_t*>(GlobalLock(block));
    for (std::size_t i = 0; i < units; ++i) {
        const char digits[3] = {hex[2 * i], hex[2 * i + 1], 0};
        text[i] = static_cast<wchar_t>(std::strtoul(digits, nullptr, 16));
    }
    GlobalUnlock(block);
    const HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!owner || !OpenClipboard(owner)) return 1;
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    report("placed", placed ? 1 : 0);
    report("placed.bytes", static_cast<long long>(units * sizeof(wchar_t)));
    return placed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int result = 2;
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "version") result = version(argv[2]);
    if (argc == 3 && command == "icons") result = icons(argv[2]);
    if (argc == 3 && command == "shortcut") result = shortcut(argv[2]);
    if (argc == 3 && command == "set-clipboard") result = setClipboard(argv[2]);
    if (argc == 3 && command == "hold-file") result = holdFile(argv[2]);
    if (argc == 3 && command == "run") result = run(argv[2]);
    if (argc == 2 && command == "post-all") result = postAll(0, 0x3FF);
    if (argc == 4 && command == "post-all")
        result = postAll(std::strtoul(argv[2], nullptr, 0), std::strtoul(argv[3], nullptr, 0));
    if (argc == 2 && command == "poke") result = poke();
    if (argc == 2 && command == "state") result = state();
    if (argc == 2 && command == "dpi") result = dpi();
    if (argc == 2 && command == "hold-clipboard") result = holdClipboard();
    if (argc == 2 && command == "stall-clipboard") result = stallClipboard();
    std::fflush(stdout);
    return result;
}
