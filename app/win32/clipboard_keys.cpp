#include "clipboard_keys.h"

#include <array>
#include <cstddef>

#include "shell.h"

namespace zifferon {

namespace {

// The UTF-16 text is read up to PASTE_READ_LIMIT units, since no unit is shorter than one byte of UTF-8.
std::array<char, PASTE_READ_LIMIT + 1> pasted{};
std::array<wchar_t, PASTE_READ_LIMIT + 1> wide{};

// The UTF-16 text in block, at most PASTE_READ_LIMIT units of it, as UTF-8 in pasted; the length in bytes.
std::size_t fromWide(const wchar_t* text, std::size_t units) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), pasted.data(),
                                           static_cast<int>(pasted.size()), nullptr, nullptr);
    // Zero also when the UTF-8 does not fit, which only a text longer than a paste does.
    return length > 0 ? static_cast<std::size_t>(length) : (units > 0 ? PASTE_READ_LIMIT : 0);
}

// The units of a NUL-terminated text in a clipboard block, not looking past the block or past limit.
template <typename Unit>
std::size_t unitsIn(const Unit* text, SIZE_T blockBytes, std::size_t limit) {
    const std::size_t inBlock = blockBytes / sizeof(Unit);
    std::size_t n = 0;
    while (n < inBlock && n < limit && text[n] != 0) ++n;
    return n;
}

}  // namespace

void pasteClipboard(HWND window) {
    if (!OpenClipboard(window)) {
        refusePaste();
        return;
    }
    bool read = false;
    std::size_t length = 0;
    // Windows makes CF_UNICODETEXT out of a CF_TEXT that another program put there, and back.
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(block))) {
            length = fromWide(text, unitsIn(text, GlobalSize(block), PASTE_READ_LIMIT));
            read = true;
            GlobalUnlock(block);
        }
    } else if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const auto* text = static_cast<const char*>(GlobalLock(block))) {
            // CF_TEXT is in the system's code page; through UTF-16 it becomes UTF-8.
            const std::size_t bytes = unitsIn(text, GlobalSize(block), PASTE_READ_LIMIT);
            const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), wide.data(),
                                                  static_cast<int>(wide.size()));
            length = units > 0 ? fromWide(wide.data(), static_cast<std::size_t>(units)) : 0;
            read = true;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    if (!read || length == 0) {
        refusePaste();
        return;
    }
    pasteText(pasted.data(), length);  // longer than a paste may be: pasteText refuses it
}

bool clipboardKey(HWND window, WPARAM virtualKey) {
    PressedKey press;
    if (virtualKey == 'V' || virtualKey == 'C') {
        press.character = static_cast<char32_t>(virtualKey - 'A' + 'a');
    } else if (virtualKey == VK_INSERT) {
        press.key = Key::Insert;
    } else {
        return false;
    }
    // AltGr arrives as Ctrl+Alt and so is never a clipboard key, as Alt is not.
    press.modifiers = (GetKeyState(VK_CONTROL) < 0 ? KEY_CONTROL : 0u) | (GetKeyState(VK_MENU) < 0 ? KEY_ALT : 0u) |
                      (GetKeyState(VK_SHIFT) < 0 ? KEY_SHIFT : 0u);
    switch (translateKey(press).kind) {
    case KeyAction::Kind::Paste: pasteClipboard(window); return true;
    case KeyAction::Kind::CopyLiteral: copyLiteral(); return true;
    case KeyAction::Kind::Nothing:
    case KeyAction::Kind::TypeCode: return false;
    }
    return false;
}

}  // namespace zifferon
