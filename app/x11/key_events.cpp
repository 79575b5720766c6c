#include "x11/key_events.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace zifferon {

namespace {

struct SpecialKey {
    unsigned long keysym;
    int code;
    int withControl;
};

// Keys that are not characters of their own but still type one.
constexpr SpecialKey SPECIAL_KEYS[] = {
    /* keysym          code  with Ctrl */
    {XK_BackSpace,     0x08, 0x7F},
    {XK_Return,        0x0D, 0x0A},
    {XK_KP_Enter,      0x0D, 0x0A},
    {XK_Escape,        0x1B, 0x1B},
    {XK_Tab,           0x09, 0x09},
    {XK_ISO_Left_Tab,  0x09, 0x09},  // Shift+Tab
};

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

}  // namespace

int translateKey(unsigned long keysym, unsigned int state) {
    // Alt+key is a menu shortcut on Windows, never a character; AltGr is Mod5 here and keeps its characters.
    if (state & Mod1Mask) return NO_KEY;
    const bool control = (state & ControlMask) != 0;
    for (const SpecialKey& key : SPECIAL_KEYS) {
        if (key.keysym == keysym) return control ? key.withControl : key.code;
    }
    const int character = latin1Character(keysym);
    if (character == NO_KEY || !control) return character;
    if (character >= 'a' && character <= 'z') return character - 'a' + 1;
    if (character >= 'A' && character <= 'Z') return character - 'A' + 1;
    return NO_KEY;  // Ctrl with a digit or punctuation types nothing.
}

}  // namespace zifferon
