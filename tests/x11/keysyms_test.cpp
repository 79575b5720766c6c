// Key presses as the X server reports them, (keysym, modifier state), through the keysym reading and the
// shell's translation: the one character code each gives, a paste, a literal copy, or none.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "key_action_code.h"
#include "keysyms.h"
#include "shell.h"

namespace zifferon {
namespace {

// Checks that a keysym with its X modifier state ends up as the expected result code. Each row of
// the table becomes a test of its own, and its raw state goes to codeFor, which cuts it down to
// the shell's modifiers, builds the key press, lets the shell translate it and flattens the action
// to one int for the comparison. The rows are constants and share no changing state, so each can
// run alone and in any order.
struct KeyPressCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    unsigned long keysym;
    // The X mask as an event would carry it, including lock and AltGr bits that codeFor drops.
    unsigned int state;
    // A character code such as 0xFC, or one of NO_KEY, PASTE and COPY_LITERAL.
    int code;
};

// The modifier bits that Num Lock and AltGr customarily have in X keymaps. Neither reaches the
// shell, so the rows using them show that the keysym alone decides the character.
constexpr unsigned int NUM_LOCK = Mod2Mask, ALT_GR = Mod5Mask;
using testing::COPY_LITERAL;
using testing::NO_KEY;
using testing::PASTE;

// The press as a backend hands it over: only Control, Alt (Mod1) and Shift reach the shell.
int codeFor(unsigned long keysym, unsigned int state) {
    // Each X bit is tested and replaced by the shell's own flag; the rest vanish. ControlMask |
    // LockMask gives KEY_CONTROL alone, so Ctrl+V under Caps Lock still pastes, and '@' with
    // ALT_GR arrives without modifiers and stays text, where Mod1Mask would make it nothing.
    const unsigned modifiers = ((state & ControlMask) ? KEY_CONTROL : 0u) | ((state & Mod1Mask) ? KEY_ALT : 0u) |
                               ((state & ShiftMask) ? KEY_SHIFT : 0u);
    // Both stages run here, so a mismatch can come from the keysym reading or from the shell's
    // translation.
    return testing::actionCode(translateKey(keyPressOf(keysym, modifiers)));
}

// clang-format off
const KeyPressCase KEY_PRESSES[] = {
    /* name                     keysym             state                  code */
    {"Digit",                   XK_7,              0,                     '7'},
    {"ShiftedSymbol",           XK_asterisk,       ShiftMask,             '*'},
    {"UpperCaseLetter",         XK_D,              ShiftMask,             'D'},
    {"LowerCaseLetter",         XK_f,              0,                     'f'},
    {"CapsLockLetter",          XK_H,              LockMask,              'H'},
    {"Tilde",                   XK_asciitilde,     ShiftMask,             '~'},
    {"Space",                   XK_space,          0,                     ' '},
    {"Latin1Letter",            XK_udiaeresis,     0,                     0xFC},
    {"Latin1Sign",              XK_section,        ShiftMask,             0xA7},
    {"UnicodeKeysymInLatin1",   0x010000E9,        0,                     0xE9},
    {"KeypadDigitWithNumLock",  XK_KP_5,           NUM_LOCK,              '5'},
    {"KeypadOperator",          XK_KP_Add,         0,                     '+'},
    {"KeypadPoint",             XK_KP_Decimal,     NUM_LOCK,              '.'},
    {"KeypadDivide",            XK_KP_Divide,      0,                     '/'},
    {"KeypadCursorWithoutNum",  XK_KP_Home,        0,                     NO_KEY},
    {"BackSpace",               XK_BackSpace,      0,                     8},
    {"CtrlBackSpace",           XK_BackSpace,      ControlMask,           0x7F},
    {"Return",                  XK_Return,         0,                     13},
    {"CtrlReturn",              XK_Return,         ControlMask,           10},
    {"KeypadEnter",             XK_KP_Enter,       NUM_LOCK,              13},
    {"CtrlKeypadEnter",         XK_KP_Enter,       ControlMask,           10},
    {"Escape",                  XK_Escape,         0,                     27},
    {"Tab",                     XK_Tab,            0,                     9},
    {"ShiftTab",                XK_ISO_Left_Tab,   ShiftMask,             9},
    {"CtrlA",                   XK_a,              ControlMask,           1},
    {"CtrlShiftZ",              XK_Z,              ControlMask | ShiftMask, 26},
    {"CtrlHIsBackSpace",        XK_h,              ControlMask,           8},
    {"CtrlDigitIsNothing",      XK_1,              ControlMask,           NO_KEY},
    {"AltLetterIsNothing",      XK_d,              Mod1Mask,              NO_KEY},
    {"AltBackSpaceIsNothing",   XK_BackSpace,      Mod1Mask,              NO_KEY},
    {"AltGrCharacterIsKept",    XK_at,             ALT_GR,                '@'},
    {"AltGrBarIsKept",          XK_bar,            ALT_GR,                '|'},
    {"LeftArrow",               XK_Left,           0,                     NO_KEY},
    {"FunctionKey",             XK_F1,             0,                     NO_KEY},
    {"Delete",                  XK_Delete,         0,                     NO_KEY},
    {"ShiftAlone",              XK_Shift_L,        0,                     NO_KEY},
    {"NoSymbol",                NoSymbol,          0,                     NO_KEY},
    {"NonLatin1Letter",         XK_Cyrillic_a,     0,                     NO_KEY},
    {"UnicodeBeyondLatin1",     0x01000101,        0,                     NO_KEY},
    {"CtrlVPastes",             XK_v,              ControlMask,           PASTE},
    {"CtrlShiftVPastes",        XK_V,              ControlMask | ShiftMask, PASTE},
    {"CtrlVWithCapsLockPastes", XK_V,              ControlMask | LockMask, PASTE},
    {"ShiftInsertPastes",       XK_Insert,         ShiftMask,             PASTE},
    {"ShiftKeypadInsertPastes", XK_KP_Insert,      ShiftMask,             PASTE},
    {"CtrlCCopiesLiteral",      XK_c,              ControlMask,           COPY_LITERAL},
    {"CtrlShiftCCopiesLiteral", XK_C,              ControlMask | ShiftMask, COPY_LITERAL},
    {"CtrlInsertCopiesLiteral", XK_Insert,         ControlMask,           COPY_LITERAL},
    {"CtrlShiftInsertCopies",   XK_Insert,         ControlMask | ShiftMask, COPY_LITERAL},
    {"InsertAloneIsNothing",    XK_Insert,         0,                     NO_KEY},
    {"AltCtrlVIsNothing",       XK_v,              ControlMask | Mod1Mask, NO_KEY},
    {"AltShiftInsertIsNothing", XK_Insert,         ShiftMask | Mod1Mask,  NO_KEY},
    {"PlainVTypesV",            XK_v,              0,                     'v'},
    {"PlainCIsTheDigitC",       XK_c,              0,                     'c'},
    {"CtrlXIsAControlCode",     XK_x,              ControlMask,           0x18},
    {"DeadCircumflexTypesXor",  XK_dead_circumflex, 0,                    '^'},
    {"DeadTildeTypesInv",       XK_dead_tilde,     ShiftMask,             '~'},
    {"AltGrDeadTilde",          XK_dead_tilde,     ALT_GR,                '~'},
    {"CtrlDeadCircumflexIsNothing", XK_dead_circumflex, ControlMask,      NO_KEY},
    {"OtherDeadKeyIsNothing",   XK_dead_acute,     0,                     NO_KEY},
};
// clang-format on

class KeyPressTest : public ::testing::TestWithParam<KeyPressCase> {};

TEST_P(KeyPressTest, GivesItsCharacterCode) {
    // Both sides are ints, so a failure prints numbers: 'D' appears as 68.
    EXPECT_EQ(codeFor(GetParam().keysym, GetParam().state), GetParam().code);
}

// The lambda names each test after its row instead of its index, as in
// KeyEvents/KeyPressTest.GivesItsCharacterCode/CtrlA, so one row can be picked with a filter and
// keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(KeyEvents, KeyPressTest, ::testing::ValuesIn(KEY_PRESSES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon
