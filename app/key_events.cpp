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
int latin1Character(unsigned long keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return static_cast<int>(keysym);
    if (keysym >= 0x01000020 && keysym <= 0x010000FF) return latin1Character(keysym - 0x01000000);
    return keypadCharacter(keysym);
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
    const int code = translateCharacter(keysym, modifiers);
    if (code == NO_KEY) return {};
    return {KeyAction::Kind::TypeCode, static_cast<std::uint16_t>(code)};
}

}  // namespace zifferon
