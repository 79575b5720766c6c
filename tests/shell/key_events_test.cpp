// Neutral key presses, as every front end hands them over, and what each does: a character code, a paste,
// a literal copy, or nothing. The X keysym table (tests/x11) goes through the same translation.
#include <gtest/gtest.h>

#include "key_action_code.h"
#include "shell.h"

namespace zifferon {
namespace {

using testing::COPY_LITERAL;
using testing::NO_KEY;
using testing::PASTE;

// Checks what single key presses mean once translated, with no window and no calculator state
// involved. Each row's press goes through translateKey, and actionCode then folds the resulting
// action into one number that is compared with the row's code. Typed characters, pastes, literal
// copies and ignored presses can therefore share one table. The rows also pin down how modifiers
// change a key: Insert does nothing alone, pastes with Shift and copies with Ctrl and Shift.
struct PressCase {
    const char* name;
    PressedKey press;
    // Either the character code typed, such as 8 for both BackSpace and Ctrl+H, or one of the
    // negative markers, which no character code in the table can equal. Ctrl+V and Ctrl+C expect
    // markers, not the control codes 22 and 3.
    int code;
};

// clang-format off
const PressCase PRESSES[] = {
    /* name                       key                   character  modifiers                code */
    {"Digit",                     {Key::Character,      '7',       0},                      '7'},
    {"Latin1Letter",              {Key::Character,      0xFC,      0},                      0xFC},
    {"BeyondLatin1",              {Key::Character,      0x20AC,    0},                      NO_KEY},
    {"DeleteCharacter",           {Key::Character,      0x7F,      0},                      NO_KEY},
    {"NoCharacter",               {Key::Character,      0,         0},                      NO_KEY},
    {"CtrlLetterIsItsControlCode", {Key::Character,     'h',       KEY_CONTROL},            8},
    {"CtrlDigitIsNothing",        {Key::Character,      '1',       KEY_CONTROL},            NO_KEY},
    {"AltLetterIsNothing",        {Key::Character,      'd',       KEY_ALT},                NO_KEY},
    {"BackSpace",                 {Key::BackSpace,      0,         0},                      8},
    {"CtrlReturnIsLineFeed",      {Key::Return,         0,         KEY_CONTROL},            10},
    {"Escape",                    {Key::Escape,         0,         0},                      27},
    {"DeadCircumflexIsXor",       {Key::DeadCircumflex, 0,         0},                      '^'},
    {"DeadTildeIsInv",            {Key::DeadTilde,      0,         KEY_SHIFT},              '~'},
    {"CtrlVPastes",               {Key::Character,      'v',       KEY_CONTROL},            PASTE},
    {"CtrlShiftVPastes",          {Key::Character,      'V',       KEY_CONTROL | KEY_SHIFT}, PASTE},
    {"ShiftInsertPastes",         {Key::Insert,         0,         KEY_SHIFT},              PASTE},
    {"CtrlCCopies",               {Key::Character,      'c',       KEY_CONTROL},            COPY_LITERAL},
    {"CtrlShiftInsertCopies",     {Key::Insert,         0,         KEY_CONTROL | KEY_SHIFT}, COPY_LITERAL},
    {"InsertAloneIsNothing",      {Key::Insert,         0,         0},                      NO_KEY},
    {"AltCtrlVIsNothing",         {Key::Character,      'v',       KEY_CONTROL | KEY_ALT},  NO_KEY},
};
// clang-format on

class NeutralKeyTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(NeutralKeyTest, DoesWhatTheKeyMeans) {
    EXPECT_EQ(testing::actionCode(translateKey(GetParam().press)), GetParam().code);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(KeyEvents, NeutralKeyTest, ::testing::ValuesIn(PRESSES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon
