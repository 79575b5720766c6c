// The browser's key names as neutral key presses, and through the shell's translation what they type:
// characters as the layout gave them, the named keys, the modifier rules (AltGr, Command), and names that
// are no key of the calculator's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "key_names.h"

namespace zifferon {
namespace {

constexpr int NONE = -1;  // the press types nothing
constexpr int PASTE = -2, COPY = -3;

struct KeyRow {
    const char* name;
    const char* key;  // KeyboardEvent.key, UTF-8
    bool control, alt, shift, meta, altGraph;
    int typed;  // the code typed, or NONE, PASTE, COPY
};

int outcome(const KeyRow& row) {
    const KeyAction action =
        translateKey(keyPressOf(row.key, modifiersOf(row.control, row.alt, row.shift, row.meta, row.altGraph)));
    switch (action.kind) {
    case KeyAction::Kind::Nothing: return NONE;
    case KeyAction::Kind::TypeCode: return action.code;
    case KeyAction::Kind::Paste: return PASTE;
    case KeyAction::Kind::CopyLiteral: return COPY;
    }
    return NONE;
}

// clang-format off
const KeyRow ROWS[] = {
    /* name                   key          ctrl   alt    shift  meta   altGr  typed */
    {"digit",                 "7",         false, false, false, false, false, '7'},
    {"hexLetter",             "a",         false, false, false, false, false, 'a'},
    {"upperCaseBase",         "H",         false, false, true,  false, false, 'H'},
    {"caret",                 "^",         false, false, true,  false, false, '^'},
    {"backspace",             "Backspace", false, false, false, false, false, 0x08},
    {"enter",                 "Enter",     false, false, false, false, false, 0x0D},
    {"escape",                "Escape",    false, false, false, false, false, 0x1B},
    {"oldEscapeName",         "Esc",       false, false, false, false, false, 0x1B},
    {"ctrlV",                 "v",         true,  false, false, false, false, PASTE},
    {"shiftInsert",           "Insert",    false, false, true,  false, false, PASTE},
    {"ctrlC",                 "c",         true,  false, false, false, false, COPY},
    {"ctrlInsert",            "Insert",    true,  false, false, false, false, COPY},
    {"commandVPastes",        "v",         false, false, false, true,  false, PASTE},
    {"commandCCopies",        "c",         false, false, false, true,  false, COPY},
    {"commandDigitTypesNone", "1",         false, false, false, true,  false, NONE},
    // AltGr on Windows sets Control and Alt as well; its character still types.
    {"altGraphCharacter",     "|",         true,  true,  false, false, true,  '|'},
    {"altTypesNothing",       "a",         false, true,  false, false, false, NONE},
    {"deadKeySaysNotWhich",   "Dead",      false, false, false, false, false, NONE},
    {"functionKey",           "F1",        false, false, false, false, false, NONE},
    {"shiftAlone",            "Shift",     false, false, true,  false, false, NONE},
    {"latin1Character",       "\xC3\xA4",  false, false, false, false, false, 0xE4},   // ä
    {"beyondLatin1",          "\xE2\x82\xAC", false, false, false, false, false, NONE}, // €
    // An 'a' in three bytes where one would do is no 'a'.
    {"overlongUtf8",          "\xE0\x81\xA1", false, false, false, false, false, NONE},
    {"cutUtf8",               "\xC3",      false, false, false, false, false, NONE},
};
// clang-format on

TEST(WebKeyNames, TypeWhatTheShellTranslates) {
    for (const KeyRow& row : ROWS) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome(row), row.typed);
    }
}

TEST(WebKeyNames, OneCharacterOnly) {
    EXPECT_EQ(keyPressOf("ab", 0).character, 0u);
    EXPECT_EQ(keyPressOf("", 0).character, 0u);
    EXPECT_EQ(keyPressOf("\xF0\x9F\x94\x94", 0).character, 0x1F514u);  // four bytes, one character
}

// aria-keyshortcuts names physical keys with the modifiers first; its values ignore case, so a capital
// letter needs its Shift to differ from the small one.
TEST(WebKeyNames, AriaShortcutsInAriasForm) {
    struct Row {
        PressedKey press;
        const char* shortcut;
    };
    const Row rows[] = {
        {{Key::Character, U'D', 0}, "Shift+D"},
        {{Key::Character, U'd', 0}, "D"},
        {{Key::Character, U'c', KEY_CONTROL}, "Control+C"},
        {{Key::Insert, 0, KEY_SHIFT}, "Shift+Insert"},
        {{Key::Character, U'+', 0}, "Plus"},
        {{Key::Character, U'~', 0}, "~"},
        {{Key::BackSpace, 0, 0}, "Backspace"},
        {{Key::Escape, 0, 0}, "Escape"},
        {{Key::Character, U' ', 0}, "Space"},
        {{Key::Character, 0xE4, 0}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortcut);
        EXPECT_STREQ(ariaShortcut(row.press).text, row.shortcut);
    }
    // Every key of the face has a shortcut, each its own.
    std::vector<std::string> seen;
    for (const AccessibleKey& key : ACCESSIBLE_KEYS) {
        const std::string shortcut = ariaShortcut(key.binding).text;
        EXPECT_NE(shortcut, "") << key.name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), shortcut), 0) << key.name << ": " << shortcut;
        seen.push_back(shortcut);
    }
}

}  // namespace
}  // namespace zifferon
