// Key translation on keysym values, which are the same numbers on every platform that uses them; the
// backend maps its own modifier state to the shell's flags.
#include "shell.h"

namespace zifferon {

namespace {

constexpr int NO_KEY = -1;

// The keysyms the translation names, as the X protocol numbers them.
constexpr unsigned long XK_BackSpace = 0xFF08;
constexpr unsigned long XK_Tab = 0xFF09;
constexpr unsigned long XK_Return = 0xFF0D;
constexpr unsigned long XK_Escape = 0xFF1B;
constexpr unsigned long XK_ISO_Left_Tab = 0xFE20;
constexpr unsigned long XK_KP_Space = 0xFF80;
constexpr unsigned long XK_KP_Enter = 0xFF8D;
constexpr unsigned long XK_KP_Multiply = 0xFFAA;
constexpr unsigned long XK_KP_Add = 0xFFAB;
constexpr unsigned long XK_KP_Separator = 0xFFAC;
constexpr unsigned long XK_KP_Subtract = 0xFFAD;
constexpr unsigned long XK_KP_Decimal = 0xFFAE;
constexpr unsigned long XK_KP_Divide = 0xFFAF;
constexpr unsigned long XK_KP_0 = 0xFFB0;
constexpr unsigned long XK_KP_9 = 0xFFB9;
constexpr unsigned long XK_KP_Equal = 0xFFBD;
constexpr unsigned long XK_Insert = 0xFF63;
constexpr unsigned long XK_KP_Insert = 0xFF9E;
constexpr unsigned long XK_dead_circumflex = 0xFE52;
constexpr unsigned long XK_dead_tilde = 0xFE53;

struct SpecialKey {
    unsigned long keysym;
    int code;
    int withControl;
};

// Keys that are not characters of their own but still type one.
// clang-format off
constexpr SpecialKey SPECIAL_KEYS[] = {
    /* keysym          code  with Ctrl */
    {XK_BackSpace,     0x08, 0x7F},
    {XK_Return,        0x0D, 0x0A},
    {XK_KP_Enter,      0x0D, 0x0A},
    {XK_Escape,        0x1B, 0x1B},
    {XK_Tab,           0x09, 0x09},
    {XK_ISO_Left_Tab,  0x09, 0x09},  // Shift+Tab
};
// clang-format on

// Keypad characters with Num Lock on type their character, as the main keys do.
int keypadCharacter(unsigned long keysym) {
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<int>('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Separator: return ',';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    default: return NO_KEY;
    }
}

// Latin-1 keysyms are the character codes themselves; Unicode keysyms for U+0020..U+00FF say the same.
// A dead ^ or ~ (XOR and INV; dead keys on many European layouts) types its character at once, without waiting
// for the letter it would have accented.
int latin1Character(unsigned long keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return static_cast<int>(keysym);
    if (keysym >= 0x01000020 && keysym <= 0x010000FF) return latin1Character(keysym - 0x01000000);
    if (keysym == XK_dead_circumflex) return '^';
    if (keysym == XK_dead_tilde) return '~';
    return keypadCharacter(keysym);
}

// Ctrl+V and Shift+Insert paste, Ctrl+C and Ctrl+Insert copy the literal, as in other programs; the control
// codes they would type mean nothing to the calculator. Control wins on Insert: Ctrl+Shift+Insert copies.
KeyAction::Kind clipboardAction(unsigned long keysym, unsigned modifiers) {
    if (modifiers & KEY_ALT) return KeyAction::Kind::Nothing;
    const bool control = (modifiers & KEY_CONTROL) != 0;
    if (keysym == XK_Insert || keysym == XK_KP_Insert) {
        if (control) return KeyAction::Kind::CopyLiteral;
        if (modifiers & KEY_SHIFT) return KeyAction::Kind::Paste;
        return KeyAction::Kind::Nothing;
    }
    if (!control) return KeyAction::Kind::Nothing;
    if (keysym == 'v' || keysym == 'V') return KeyAction::Kind::Paste;
    if (keysym == 'c' || keysym == 'C') return KeyAction::Kind::CopyLiteral;
    return KeyAction::Kind::Nothing;
}

int translateCharacter(unsigned long keysym, unsigned modifiers) {
    // Alt+key is a menu shortcut on Windows, never a character; AltGr keeps its characters.
    if (modifiers & KEY_ALT) return NO_KEY;
    const bool control = (modifiers & KEY_CONTROL) != 0;
    for (const SpecialKey& key : SPECIAL_KEYS) {
        if (key.keysym == keysym) return control ? key.withControl : key.code;
    }
    const int character = latin1Character(keysym);
    if (character == NO_KEY || !control) return character;
    if (character >= 'a' && character <= 'z') return character - 'a' + 1;
    if (character >= 'A' && character <= 'Z') return character - 'A' + 1;
    return NO_KEY;  // Ctrl with a digit or punctuation types nothing.
}

}  // namespace

KeyAction translateKey(unsigned long keysym, unsigned modifiers) {
    if (const KeyAction::Kind kind = clipboardAction(keysym, modifiers); kind != KeyAction::Kind::Nothing)
        return {kind};
    const int code = translateCharacter(keysym, modifiers);
    if (code == NO_KEY) return {};
    return {KeyAction::Kind::TypeCode, static_cast<std::uint16_t>(code)};
}

}  // namespace zifferon
