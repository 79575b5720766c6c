// A console program the Wine tests run beside zifferon.exe, to ask Windows what a person cannot see from
// outside, one "name value" line each:
//   version FILE   the version record of FILE (its fixed numbers and the strings Explorer shows);
//   poke           from this second process, tries to resize and maximise the running Zifferon window
//                  the ways another program can, and reports its outer and client sizes after each try.
// It decides nothing about what is right; the tests do.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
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

int poke() {
    HWND window = nullptr;
    for (int tries = 0; tries < 200 && !window; ++tries) {
        window = FindWindowA("Zifferon", "Zifferon");
        if (!window) Sleep(50);
    }
    if (!window) {
        report("found", 0);
        return 1;
    }
    report("found", 1);
    // Each try waits for the window to have handled it: SendMessage returns when the window procedure has.
    const auto settle = [&] {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
        Sleep(300);  // and for Wine and the window manager to carry a change out on the X side
    };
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

}  // namespace

int main(int argc, char** argv) {
    int result = 2;
    if (argc == 3 && std::strcmp(argv[1], "version") == 0) result = version(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "poke") == 0) result = poke();
    std::fflush(stdout);
    return result;
}
