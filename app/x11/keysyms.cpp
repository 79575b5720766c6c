/*
 * Sorts an X keysym into a named key or a typed character and passes the modifiers through
 * untouched. The table of named keys is searched first, then the Latin-1 ranges, then the Unicode
 * range, and whatever is left goes to the keypad lookup. A keysym that none of these knows ends
 * with character 0.
 */
#include "keysyms.h"

namespace zifferon {

namespace {

// The keysyms named here, as the X protocol numbers them.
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
// The keypad's 0 key sends this with Num Lock off; with it on, the key sends XK_KP_0 and types a
// digit.
constexpr unsigned long XK_KP_Insert = 0xFF9E;
constexpr unsigned long XK_dead_circumflex = 0xFE52;
constexpr unsigned long XK_dead_tilde = 0xFE53;
constexpr unsigned long UNICODE_KEYSYM = 0x01000000;  // 0x01000000 + code point, for any character

struct Named {
    unsigned long keysym;
    Key key;
};

// clang-format off
constexpr Named NAMED[] = {
    /* keysym              key */
    {XK_BackSpace,         Key::BackSpace},
    {XK_Tab,               Key::Tab},
    {XK_ISO_Left_Tab,      Key::Tab},  // Shift+Tab
    {XK_Return,            Key::Return},
    {XK_KP_Enter,          Key::Return},
    {XK_Escape,            Key::Escape},
    {XK_Insert,            Key::Insert},
    {XK_KP_Insert,         Key::Insert},
    {XK_dead_circumflex,   Key::DeadCircumflex},
    {XK_dead_tilde,        Key::DeadTilde},
};
// clang-format on

// Keypad characters with Num Lock on type their character, as the main keys do; 0 for no character.
char32_t keypadCharacter(unsigned long keysym) {
    // The ten digit keysyms are consecutive, so 0xFFB7 gives '0' + 7, which is '7'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<char32_t>('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Separator: return ',';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    default: return 0;
    }
}

}  // namespace

PressedKey keyPressOf(unsigned long keysym, unsigned modifiers) {
    PressedKey press;
    press.modifiers = modifiers;
    for (const Named& named : NAMED) {
        if (named.keysym == keysym) {
            // The character is left as PressedKey initialises it, since the search ends here.
            press.key = named.key;
            return press;
        }
    }
    // Latin-1 keysyms are the character codes themselves.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        press.character = static_cast<char32_t>(keysym);
    } else if (keysym > UNICODE_KEYSYM && keysym <= UNICODE_KEYSYM + 0x10FFFF) {
        // 0x010020AC becomes U+20AC, the euro sign. The upper bound is the last Unicode code
        // point, 0x10FFFF.
        press.character = static_cast<char32_t>(keysym - UNICODE_KEYSYM);
    } else {
        // Also reached by 0x7F to 0x9F, which the Latin-1 test leaves out, and by keys that type
        // nothing, such as Shift alone; they get 0.
        press.character = keypadCharacter(keysym);
    }
    return press;
}

}  // namespace zifferon
