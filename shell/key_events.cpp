// Key translation on neutral key presses: each front end names its platform's keys in shell.h's terms, and
// the rules of what they type live here once.
#include "shell.h"

namespace zifferon {

namespace {

constexpr int NO_KEY = -1;

struct NamedKeyCode {
    Key key;
    int code;
    int withControl;
};

// Keys that are not characters of their own but still type one.
// clang-format off
constexpr NamedKeyCode NAMED_KEYS[] = {
    /* key            code  with Ctrl */
    {Key::BackSpace,  0x08, 0x7F},
    {Key::Return,     0x0D, 0x0A},
    {Key::Escape,     0x1B, 0x1B},
    {Key::Tab,        0x09, 0x09},
};
// clang-format on

// Ctrl+V and Shift+Insert paste, Ctrl+C and Ctrl+Insert copy the literal, as in other programs; the control
// codes they would type mean nothing to the calculator. Control wins on Insert: Ctrl+Shift+Insert copies.
KeyAction::Kind clipboardAction(const PressedKey& press) {
    if (press.modifiers & KEY_ALT) return KeyAction::Kind::Nothing;
    const bool control = (press.modifiers & KEY_CONTROL) != 0;
    if (press.key == Key::Insert) {
        if (control) return KeyAction::Kind::CopyLiteral;
        if (press.modifiers & KEY_SHIFT) return KeyAction::Kind::Paste;
        return KeyAction::Kind::Nothing;
    }
    if (!control || press.key != Key::Character) return KeyAction::Kind::Nothing;
    if (press.character == 'v' || press.character == 'V') return KeyAction::Kind::Paste;
    if (press.character == 'c' || press.character == 'C') return KeyAction::Kind::CopyLiteral;
    return KeyAction::Kind::Nothing;
}

// The character a press types before Control: Latin-1 characters are the codes themselves; a dead ^ or ~
// (XOR and INV; dead keys on many European layouts) types its character at once, without waiting for the
// letter it would have accented.
int characterOf(const PressedKey& press) {
    switch (press.key) {
    case Key::DeadCircumflex: return '^';
    case Key::DeadTilde: return '~';
    case Key::Character: break;
    case Key::BackSpace:
    case Key::Tab:
    case Key::Return:
    case Key::Escape:
    case Key::Insert: return NO_KEY;
    }
    const char32_t c = press.character;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    return NO_KEY;
}

int translateCharacter(const PressedKey& press) {
    // Alt+key is a menu shortcut on Windows, never a character; AltGr keeps its characters.
    if (press.modifiers & KEY_ALT) return NO_KEY;
    const bool control = (press.modifiers & KEY_CONTROL) != 0;
    for (const NamedKeyCode& key : NAMED_KEYS) {
        if (key.key == press.key) return control ? key.withControl : key.code;
    }
    const int character = characterOf(press);
    if (character == NO_KEY || !control) return character;
    if (character >= 'a' && character <= 'z') return character - 'a' + 1;
    if (character >= 'A' && character <= 'Z') return character - 'A' + 1;
    return NO_KEY;  // Ctrl with a digit or punctuation types nothing.
}

}  // namespace

KeyAction translateKey(const PressedKey& press) {
    if (const KeyAction::Kind kind = clipboardAction(press); kind != KeyAction::Kind::Nothing) return {kind};
    const int code = translateCharacter(press);
    if (code == NO_KEY) return {};
    return {KeyAction::Kind::TypeCode, static_cast<std::uint16_t>(code)};
}

}  // namespace zifferon
