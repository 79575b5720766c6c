// The screen readers' view: the key table against the face's cells and the key translation, a press by index
// against a typed key, and the display as spoken in every mode, reached by typing keys as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "keypad.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

bool inside(const FaceRect& r, int x, int y) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; }

// Each key's middle works that key through the same hit test a click uses, and its binding types its code.
TEST(AccessibleKeysTest, EachKeyIsWhereItsCodeIsAndTypedByItsBinding) {
    std::set<std::string> names;
    std::set<int> codes;
    for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
        const AccessibleKey& key = ACCESSIBLE_KEYS[static_cast<std::size_t>(i)];
        SCOPED_TRACE(key.name);
        const auto x = static_cast<std::int16_t>(key.face.x + key.face.width / 2);
        const auto y = static_cast<std::int16_t>(key.face.y + key.face.height / 2);
        EXPECT_EQ(keyAt(x, y), key.code);
        EXPECT_EQ(accessibleKeyAt(x, y), i);
        const KeyAction action = translateKey(key.binding);
        EXPECT_EQ(action.kind, KeyAction::Kind::TypeCode);
        EXPECT_EQ(action.code, key.code);
        EXPECT_GT(std::strlen(key.description), 10u);
        names.insert(key.name);
        codes.insert(key.code);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(ACCESSIBLE_KEY_COUNT));
    EXPECT_EQ(codes.size(), static_cast<std::size_t>(ACCESSIBLE_KEY_COUNT));
}

// Every cell but the display's copy cells holds exactly one key, drawn inside the cell, and the keys come
// row by row, left to right, as a reader goes over the face.
TEST(AccessibleKeysTest, EveryKeyCellIsCoveredOnceInReadingOrder) {
    int previous = -1;
    for (int row = 0; row < KEYPAD_ROWS; ++row) {
        for (int column = 0; column < KEYPAD_COLUMNS; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
            const int left = 24 * column + 4, top = 16 * row + 4;  // the key's drawn corner in this cell
            int covering = -1, count = 0;
            for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
                const FaceRect& face = ACCESSIBLE_KEYS[static_cast<std::size_t>(i)].face;
                if (inside(face, left + 10, top + 5)) {
                    covering = i;
                    ++count;
                    EXPECT_TRUE(inside(face, left, top) && inside(face, left + 20, top + 10));
                }
            }
            if (KEYMAP[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == 'P') {
                EXPECT_EQ(count, 0);
                EXPECT_TRUE(inside(DISPLAY_FACE_RECT, left + 10, top + 5));
                continue;
            }
            ASSERT_EQ(count, 1);
            EXPECT_EQ(ACCESSIBLE_KEYS[static_cast<std::size_t>(covering)].code,
                      KEYMAP[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
            if (covering > previous) {  // the = key's lower cell comes again after the bottom row's keys
                EXPECT_EQ(covering, previous + 1);
                previous = covering;
            }
        }
    }
    EXPECT_EQ(previous, ACCESSIBLE_KEY_COUNT - 1);
}

TEST(AccessibleKeysTest, DisplayAndOffTheFaceAreNoKey) {
    EXPECT_EQ(accessibleKeyAt(0, 0), -1);
    EXPECT_EQ(accessibleKeyAt(50, 10), -1);
    EXPECT_EQ(accessibleKeyAt(-1, 60), -1);
    EXPECT_EQ(accessibleKeyAt(FACE_WIDTH, 60), -1);
    EXPECT_EQ(accessibleKeyAt(60, FACE_HEIGHT), -1);
    EXPECT_EQ(accessibleKeyAt(FACE_WIDTH - 1, FACE_HEIGHT - 1), 35);  // the = key's lower cell
    EXPECT_STREQ(ACCESSIBLE_KEYS[35].name, "equals");
}

int keyNamed(const char* name) {
    for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
        if (std::strcmp(ACCESSIBLE_KEYS[static_cast<std::size_t>(i)].name, name) == 0) return i;
    }
    ADD_FAILURE() << "no key named " << name;
    return -1;
}

using AccessiblePressTest = ShellTest;

// A press by name is the key itself: the same value, the same repaints, and a refused key beeps.
TEST_F(AccessiblePressTest, PressByIndexIsTheKey) {
    for (const char* name : {"7", "plus", "hex digit A", "5", "equals"}) pressAccessibleKey(keyNamed(name));
    EXPECT_EQ(calc.current, 12.0);
    EXPECT_EQ(shellLog.beeps, 1);  // A in decimal
    const ShellLog byName = shellLog;
    resetCalc();
    shellLog = ShellLog{};
    for (const char* keys = "7+a5="; *keys; ++keys) typeKey(static_cast<unsigned char>(*keys));
    EXPECT_EQ(shellLog.beeps, byName.beeps);
    EXPECT_EQ(shellLog.repaints, byName.repaints);
    pressAccessibleKey(-1);
    pressAccessibleKey(ACCESSIBLE_KEY_COUNT);
    EXPECT_EQ(shellLog.repaints, byName.repaints);
}

struct Spoken {
    const char* name;
    const char* keys;  // typed from the start, a paint after each
    const char* shown;
    const char* spoken;
};

const Spoken SPOKEN[] = {
    {"AtStartBlank", "", "", "blank"},
    {"Digit", "7", "7", "7"},
    {"ZeroIsNoOctal", "0", "0", "0"},
    {"FractionBelowOneIsNoOctal", "0.5", "0.5", "0.5"},
    {"Grouped", "1234567", "1,234,567", "1,234,567"},
    {"Negative", "1234.5_", "-1,234.5", "minus 1,234.5"},
    {"CutToTheCells", "1/3=", "0.333333333333", "0.333333333333"},
    {"Exponent", "123456789012345", "1.23456789E+14", "1.23456789 times ten to the 14"},
    {"NegativeExponent", "0.00001", "1E-05", "1 times ten to the minus 5"},
    {"SmallNegativeFixed", "0.00015_", "-0.00015", "minus 0.00015"},
    {"NegativeMantissaAndExponent", "0.00001_", "-1E-05", "minus 1 times ten to the minus 5"},
    {"Overflow", "1/0=", "Error", "error"},
    {"NegativeOverflow", "1_/0=", "-Error", "error"},
    {"ClearAllBlanks", "5\x1b", "", "blank"},
    {"HexSpelled", "Hdeadbeef", "0xDEAD,BEEF", "hex D E A. D, B E E F"},
    {"HexLoneA", "Ha", "0xA", "hex A."},
    {"HexZero", "H", "0x0", "hex 0"},
    {"HexNegative", "255_H", "-0xFF", "minus hex F F"},
    {"HexGroupOfOne", "H10000", "0x1,0000", "hex 1, 0 0 0 0"},
    {"Octal", "493O", "0755", "octal 7 5 5"},
    {"OctalZero", "O", "00", "octal 0"},
    {"OctalNegative", "8_O", "-010", "minus octal 1 0"},
    {"LampsFromHighestLitGroup", "222B", "00000000000000000000000011011110", "binary 1 1 0 1, 1 1 1 0"},
    {"LampsDarkGroupInside", "271B", "00000000000000000000000100001111", "binary 0 0 0 1, 0 0 0 0, 1 1 1 1"},
    {"LampsAllDark", "B", "00000000000000000000000000000000", "binary 0 0 0 0"},
    {"LampsAllLit", "1_B", "11111111111111111111111111111111",
     "binary 1 1 1 1, 1 1 1 1, 1 1 1 1, 1 1 1 1, 1 1 1 1, 1 1 1 1, 1 1 1 1, 1 1 1 1"},
    {"LampsTopBit", "2147483648B", "10000000000000000000000000000000",
     "binary 1 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0, 0 0 0 0"},
};

void PrintTo(const Spoken& row, std::ostream* out) { *out << row.name; }

class SpokenTest : public ShellTest, public ::testing::WithParamInterface<Spoken> {};

TEST_P(SpokenTest, ReadsTheDisplay) {
    typeAndPaint(GetParam().keys);
    const DisplayText shown = displayText(false);
    EXPECT_STREQ(shown.text.data(), GetParam().shown);
    const SpokenText spoken = spokenDisplay();
    EXPECT_STREQ(spoken.text.data(), GetParam().spoken);
    EXPECT_EQ(spoken.length, std::strlen(GetParam().spoken));
}

INSTANTIATE_TEST_SUITE_P(Accessible, SpokenTest, ::testing::ValuesIn(SPOKEN),
                         [](const auto& info) { return std::string(info.param.name); });

DisplayText shownAs(const char* text) {
    DisplayText shown;
    std::strncpy(shown.text.data(), text, shown.text.size() - 1);
    shown.length = std::strlen(shown.text.data());
    return shown;
}

// Texts a few keys do not reach: a three-digit exponent cut to the cells, and the longest text the display
// can show, which must still fit.
TEST(SpokenTextTest, CutExponentAndLongestTexts) {
    EXPECT_STREQ(spokenText(shownAs("1.23456789E-10")).text.data(), "1.23456789 times ten to the minus 10");
    EXPECT_STREQ(spokenText(shownAs("-1.2345678E+100")).text.data(), "minus 1.2345678 times ten to the 100");
    EXPECT_STREQ(spokenText(shownAs("-0xAAAA,AAAA")).text.data(), "minus hex A. A. A. A., A. A. A. A.");
    for (const char* longest :
         {"-0xAAAA,AAAA", "-1.23456789E-10", "-037777777777", "10101010101010101010101010101010"}) {
        const SpokenText spoken = spokenText(shownAs(longest));
        EXPECT_LE(spoken.length, MAX_SPOKEN_LENGTH);
        EXPECT_EQ(spoken.text[spoken.length], '\0');
    }
}

}  // namespace
}  // namespace zifferon::testing

namespace zifferon::testing {
namespace {

struct Announced {
    const char* name;
    const char* before;  // typed and announced first
    const char* keys;    // typed as one burst, then announced
    const char* said;
};

const Announced ANNOUNCED[] = {
    {"Digit", "", "7", "7"},
    {"BurstOnceAsItEnded", "", "123", "123"},
    {"EqualsLeavingTheDisplay", "0+5", "=", "5"},
    {"EqualsInHex", "Hff&0f", "=", "hex F"},
    {"ReturnLeavingTheDisplay", "5*1", "\r", "5"},
    {"EqualsChangingTheDisplay", "2+3", "=", "5"},
    {"Operator", "2", "+", "plus"},
    {"OperatorsByName", "H1", "&", "and"},
    {"TimesByX", "4", "x", "times"},
    {"DividedBy", "4", "/", "divided by"},
    {"ExclusiveOr", "4", "^", "exclusive or"},
    {"ShiftBy", "4", "S", "shift by"},
    {"OperatorShowingTheResult", "2+3", "*", "5, times"},
    {"BurstEndingInOperator", "", "12+", "12, plus"},
    {"Stored", "15", "t", "stored"},
    {"AddedToMemory", "15", "m", "added to memory"},
    {"RefusedDigit", "O", "9", "refused"},
    {"BurstEndingInRefusal", "O", "59", "octal 5, refused"},
    {"RefusedDelete", "", "5\b\b", "0, refused"},
    {"CopiedWithoutTheBase", "Hff", "p", "copied F F"},
    {"CopiedNegative", "255_O", "p", "copied minus 3 7 7"},
    {"CopiedLamps", "5B", "p", "copied 0 1 0 1"},
    {"CopiedDecimal", "1234", "p", "copied 1,234"},
    {"UnchangedSaysTheDisplay", "D5", "D", "5"},
    {"ClearEntryOfNothing", "5+", "u", "5"},
    {"IgnoredCodeIsNoKey", "5", "G", ""},
    {"NothingPressed", "5", "", ""},
};

void PrintTo(const Announced& row, std::ostream* out) { *out << row.name; }

class TypingTest : public ShellTest {
protected:
    static void type(const char* keys) {
        for (; *keys; ++keys) typeKey(static_cast<unsigned char>(*keys));
    }
};

class AnnouncementTest : public TypingTest, public ::testing::WithParamInterface<Announced> {};

TEST_P(AnnouncementTest, SaysWhatTheKeysDid) {
    type(GetParam().before);
    takeAnnouncement();
    type(GetParam().keys);
    EXPECT_EQ(announcementWaiting(), GetParam().said[0] != '\0');
    const SpokenText said = takeAnnouncement();
    EXPECT_STREQ(said.text.data(), GetParam().said);
    EXPECT_EQ(said.length, std::strlen(GetParam().said));
    EXPECT_FALSE(announcementWaiting());
    EXPECT_STREQ(takeAnnouncement().text.data(), "");  // said once
}

INSTANTIATE_TEST_SUITE_P(Accessible, AnnouncementTest, ::testing::ValuesIn(ANNOUNCED),
                         [](const auto& info) { return std::string(info.param.name); });

using AnnouncementEntryTest = TypingTest;

// Presses, keys by name, pastes and copies reach the announcement as typed keys do; a beep of the front end's
// own making (the clipboard held by another program) refuses what was asked last.
TEST_F(AnnouncementEntryTest, EveryWayInIsAnswered) {
    pressAt(60, 100);  // 5
    EXPECT_STREQ(takeAnnouncement().text.data(), "5");
    pressAccessibleKey(keyNamed("plus"));
    EXPECT_STREQ(takeAnnouncement().text.data(), "plus");
    pressAt(50, 10);  // the display: a copy
    EXPECT_STREQ(takeAnnouncement().text.data(), "copied 5");
    pasteText("0x10", 4);
    EXPECT_STREQ(takeAnnouncement().text.data(), "16");
    pasteText("1,5", 3);
    EXPECT_STREQ(takeAnnouncement().text.data(), "refused");
    refusePaste();
    EXPECT_STREQ(takeAnnouncement().text.data(), "refused");
    typeKey('H');  // 5 + 16 worked out
    copyLiteral();
    EXPECT_STREQ(takeAnnouncement().text.data(), "copied 1 5");
    refuseCopy();
    EXPECT_STREQ(takeAnnouncement().text.data(), "refused");
    EXPECT_EQ(shellLog.beeps, 3);
}

struct Details {
    const char* name;
    const char* keys;
    const char* said;
};

const Details DETAILS[] = {
    {"Neither", "5", ""},
    {"Pending", "H5&", "pending and"},
    {"PendingShift", "5S", "pending shift by"},
    {"EqualsLeavesNothingPending", "5+3=", ""},
    {"Memory", "15t", "memory 15"},
    {"MemoryInTheDisplaysBase", "15tH3+", "pending plus; memory hex F"},
    {"MemoryAsLamps", "5tB", "memory binary 0 1 0 1"},
    {"ClearAllKeepsTheMemory", "7t9-\x1b", "memory 7"},
};

void PrintTo(const Details& row, std::ostream* out) { *out << row.name; }

class DetailsTest : public TypingTest, public ::testing::WithParamInterface<Details> {};

// Reading the details changes nothing a user or a front end could notice: no byte of the state, no request.
TEST_P(DetailsTest, SaysPendingAndMemory) {
    type(GetParam().keys);
    const ShellLog effectsBefore = shellLog;
    CalcState before;
    std::memcpy(&before, &calc, sizeof calc);
    const SpokenText said = spokenDetails();
    EXPECT_STREQ(said.text.data(), GetParam().said);
    EXPECT_EQ(said.length, std::strlen(GetParam().said));
    EXPECT_EQ(std::memcmp(&before, &calc, sizeof calc), 0);
    EXPECT_EQ(shellLog.beeps, effectsBefore.beeps);
    EXPECT_EQ(shellLog.repaints, effectsBefore.repaints);
}

INSTANTIATE_TEST_SUITE_P(Accessible, DetailsTest, ::testing::ValuesIn(DETAILS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::testing
