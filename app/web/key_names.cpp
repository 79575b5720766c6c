#include "key_names.h"

namespace zifferon {

namespace {

struct Named {
    std::string_view name;
    Key key;
};

// clang-format off
constexpr Named NAMED[] = {
    /* KeyboardEvent.key  key */
    {"Backspace",         Key::BackSpace},
    {"Tab",               Key::Tab},
    {"Enter",             Key::Return},
    {"Escape",            Key::Escape},
    {"Esc",               Key::Escape},  // older browsers' name
    {"Insert",            Key::Insert},
};
// clang-format on

// The code point of text when it is exactly one character of well-formed UTF-8, else 0.
char32_t onlyCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07u;
    } else {
        return 0;
    }
    // "Shift" stops here, as its first byte announces a single byte; the check also keeps the loop
    // inside text.
    if (text.size() != length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u) return 0;
        // For C3 A9, 3 shifted left by six, with 0x29 added, gives 0xE9.
        c = c << 6 | (next & 0x3Fu);
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as E0 80 80 for 0, and surrogates.
    if (c < SMALLEST[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return c;
}

}  // namespace

PressedKey keyPressOf(std::string_view key, unsigned modifiers) {
    PressedKey press;
    press.modifiers = modifiers;
    for (const Named& named : NAMED) {
        if (named.name == key) {
            press.key = named.key;
            return press;
        }
    }
    // Every other named key ("Shift", "F1", "ArrowLeft", "Dead") has no character.
    press.character = onlyCharacter(key);
    return press;
}

unsigned modifiersOf(bool control, bool alt, bool shift, bool meta, bool altGraph) {
    // Windows reports AltGr as Ctrl+Alt; clearing both keeps its characters from reading as
    // shortcuts, though meta still sets KEY_CONTROL.
    if (altGraph) control = alt = false;
    return ((control || meta) ? KEY_CONTROL : 0u) | (alt ? KEY_ALT : 0u) | (shift ? KEY_SHIFT : 0u);
}

AriaShortcut ariaShortcut(const PressedKey& press) {
    AriaShortcut out{};
    std::size_t length = 0;
    const auto add = [&](std::string_view part) {
        if (length + part.size() >= sizeof out.text) return;
        part.copy(out.text + length, part.size());
        length += part.size();
    };
    bool shift = (press.modifiers & KEY_SHIFT) != 0;
    char key[2] = {};
    std::string_view name;
    switch (press.key) {
    case Key::BackSpace: name = "Backspace"; break;
    case Key::Tab: name = "Tab"; break;
    case Key::Return: name = "Enter"; break;
    case Key::Escape: name = "Escape"; break;
    case Key::Insert: name = "Insert"; break;
    // A dead key's physical key is the one that types its character.
    case Key::DeadCircumflex: name = "^"; break;
    case Key::DeadTilde: name = "~"; break;
    case Key::Character:
        if (press.character < ' ' || press.character > '~') return out;
        key[0] = static_cast<char>(press.character);
        if (key[0] >= 'A' && key[0] <= 'Z') {
            shift = true;
        } else if (key[0] >= 'a' && key[0] <= 'z') {
            key[0] = static_cast<char>(key[0] - 'a' + 'A');
        }
        name = key[0] == '+' ? "Plus" : key[0] == ' ' ? "Space" : std::string_view(key, 1);
        break;
    }
    if (press.modifiers & KEY_CONTROL) add("Control+");
    if (press.modifiers & KEY_ALT) add("Alt+");
    if (shift) add("Shift+");
    add(name);
    return out;
}

}  // namespace zifferon
