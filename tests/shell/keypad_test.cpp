// The hit test: which cell a press lands in, at the grid's edges and beyond them, and that each press is
// exactly one key for the engine.
#include <gtest/gtest.h>

#include <cstdint>

#include "keypad.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

struct Press {
    const char* name;
    std::int16_t x, y;
    std::uint8_t code;
};

const Press PRESSES[] = {
    {"TopLeftCornerCopies", 0, 0, 'P'},
    {"X25IsColumn0", 25, 20, 'D'},
    {"X26IsColumn1", 26, 20, 'H'},
    {"Y16IsRow0", 120, 16, 0x1B},
    {"Y17IsRow1", 120, 17, 0x08},
    {"DisplayRightEndCopies", 97, 15, 'P'},
    {"DisplayLeftEndCopies", 3, 3, 'P'},
    {"ClrKeyCorner", 100, 4, 0x1B},
    {"X98IsColumn4", 98, 100, '+'},
    {"X97IsColumn3", 97, 100, '6'},
    {"FarRightClampsToColumn4", 124, 70, '*'},
    {"X122ClampsToColumn4", 122, 40, '>'},
    {"Y145ClampsToRow8", 30, 145, '0'},
    {"Y144IsRow8", 76, 144, '_'},
    {"Y128IsRow7", 76, 128, '3'},
    {"EqualsUpperCell", 110, 120, '='},
    {"EqualsLowerCell", 110, 140, '='},
    {"MostNegativeClampsToTopLeft", INT16_MIN, INT16_MIN, 'P'},
    {"NegativeXClampsToColumn0", -30, 60, 'S'},
    {"MostPositiveClampsToBottomRight", INT16_MAX, INT16_MAX, '='},
    {"HexDigitKeyGivesLowerCase", 40, 60, 'd'},
    {"BaseKeyGivesUpperCase", 40, 20, 'H'},
};

class PressTest : public ::testing::TestWithParam<Press> {};

TEST_P(PressTest, LandsInItsCell) { EXPECT_EQ(keyAt(GetParam().x, GetParam().y), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Keypad, PressTest, ::testing::ValuesIn(PRESSES),
                         [](const auto& info) { return std::string(info.param.name); });

// The middle of each drawn key (x 24c+14, y 16r+9) gives the key's label, read off the face row by row.
TEST(KeypadTest, EveryKeyMiddleGivesItsLabel) {
    const char* const LABEL_CODES[KEYPAD_ROWS] = {"PPPP\x1b", "DHOB\b", "trm<>", "Sdef/", "~abc*",
                                                  "|789-",    "&456+",  "^123=", "u0._="};
    for (int row = 0; row < KEYPAD_ROWS; ++row) {
        for (int column = 0; column < KEYPAD_COLUMNS; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
            EXPECT_EQ(keyAt(static_cast<std::int16_t>(24 * column + 14), static_cast<std::int16_t>(16 * row + 9)),
                      static_cast<std::uint8_t>(LABEL_CODES[row][column]));
        }
    }
}

using HitTestKeyTest = ShellTest;

TEST_F(HitTestKeyTest, EachPressIsOneKey) {
    pressAt(40, 90);   // 7
    pressAt(40, 90);   // a second quick press is another 7
    pressAt(110, 60);  // ÷
    pressAt(40, 90);
    EXPECT_EQ(calc.current, 7.0);
    EXPECT_EQ(calc.accumulator, 77.0);
    EXPECT_EQ(shellLog.beeps, 0);
}

// Beside a face made larger by force there is only panel: a press there works no key (clamped, these would
// be −, 0, OR and the copy), while the face's own last pixels still work the keys there.
TEST_F(HitTestKeyTest, PressesOffTheFaceAreNoKey) {
    typeKey('7');
    const auto entryLen = calc.entryLen;
    pressAt(125, 90);
    pressAt(40, 147);
    pressAt(-1, 90);
    pressAt(40, -1);
    EXPECT_EQ(calc.entryLen, entryLen);
    EXPECT_EQ(calc.accumulator, 0.0);
    EXPECT_TRUE(shellLog.copied.empty());
    pressAt(124, 90);   // −
    pressAt(40, 146);   // 0
    pressAt(124, 146);  // =
    EXPECT_EQ(calc.current, 7.0);
    EXPECT_EQ(shellLog.beeps, 0);
}

TEST_F(HitTestKeyTest, PressOnTheDisplayCopiesOnce) {
    typeAndPaint("42=");
    pressAt(50, 10);
    EXPECT_EQ(shellLog.copied, std::vector<std::string>{"42"});
}

// A window pixel's face pixel rounds down, also left of the face, for any int a front end is handed (a
// browser's pointer event has no 16-bit bound): the extremes neither overflow nor wrap onto the face.
TEST(FaceCoordinateTest, RoundsDownAndStaysWithinSixteenBits) {
    const struct {
        int pixel, scale, face;
    } cases[] = {
        {0, 1, 0},
        {5, 2, 2},
        {-1, 2, -1},
        {-2, 2, -1},
        {-3, 2, -2},
        {65546, 1, 32767},
        {-65546, 1, -32768},
        {INT32_MAX, 1, 32767},
        {INT32_MIN, 1, -32768},
        {INT32_MIN, 3, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pixel << " at scale " << c.scale);
        EXPECT_EQ(faceCoordinate(c.pixel, c.scale), c.face);
    }
}

}  // namespace
}  // namespace zifferon::testing
