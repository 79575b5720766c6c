#include <clocale>
#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace zifferon::testing {
namespace {

struct DisplayCase {
    const char* name;
    int radix;
    double value;
    const char* cells;  // all 15 cells, '_' for a blank cell
    // Compared with clipText, which lacks the leading blank and keeps characters the cells have no
    // room for. 1.23456789E-100 has 15 characters, one more than fits after the blank, so the
    // cells end in E-10 while this text keeps E-100.
    const char* clip;
};

// A decimal line keeps its commas only while it fits: 12,345,678,901 takes the 14 cells after the
// blank, but 123,456,789,012 would take 15, so twelve digits appear bare. Hex and octal show a
// sign and a magnitude, without the fraction and cut to the low 32 bits: 4294967301 is 2^32 + 5
// and gives 0x5, and -3.99 gives -03 in octal.
const DisplayCase DISPLAY_CASES[] = {
    {"zero", 10, 0.0, "______________0", "0"},
    {"negativeZero", 10, -0.0, "______________0", "0"},
    {"negative", 10, -5, "_____________-5", "-5"},
    {"groupsOfThree", 10, 1234567, "______1,234,567", "1,234,567"},
    {"fraction", 10, 0.1, "____________0.1", "0.1"},
    {"noCommasInFraction", 10, 1234.5678, "_____1,234.5678", "1,234.5678"},
    {"exponent", 10, 1E+20, "__________1E+20", "1E+20"},
    {"smallExponent", 10, 0.00001, "__________1E-05", "1E-05"},
    {"groupedFits", 10, 12345678901, "_12,345,678,901", "12,345,678,901"},
    {"groupedTooLong", 10, 123456789012, "___123456789012", "123456789012"},
    {"thirteenDigitsLoseFraction", 10, 1234567890123.45, "__1234567890123", "1234567890123"},
    {"thirteenDigitsRoundUp", 10, 1234567890123.96, "__1234567890124", "1234567890124"},
    {"longLineCutOnDisplay", 10, 123456789.123456, "_123456789.1234", "123456789.12346"},
    {"fifteenDigitsUseNine", 10, 123456789012345, "_1.23456789E+14", "1.23456789E+14"},
    {"threeDigitExponent", 10, 1.2345678E+100, "_1.2345678E+100", "1.2345678E+100"},
    {"thirdCutsExponent", 10, 1.0 / 3.0, "_0.333333333333", "0.33333333333333"},
    {"exponentDigitCut", 10, 1.23456789E-100, "_1.23456789E-10", "1.23456789E-100"},
    {"nineDigitsFallBackToFixed", 10, 9.9999999995E-05, "_________0.0001", "0.0001"},
    {"hexByte", 16, 255, "___________0xFF", "0xFF"},
    {"hexNegative", 16, -255, "__________-0xFF", "-0xFF"},
    {"hexGroup", 16, 65536, "_______0x1,0000", "0x1,0000"},
    {"hexAllOnes", 16, 4294967295, "____0xFFFF,FFFF", "0xFFFF,FFFF"},
    {"hexZero", 16, 0, "____________0x0", "0x0"},
    {"hexNegativeZero", 16, -0.0, "____________0x0", "0x0"},
    {"hexMinusOne", 16, -1, "___________-0x1", "-0x1"},
    {"hexFractionCut", 16, 3.99, "____________0x3", "0x3"},
    {"hexLow32Bits", 16, 4294967301, "____________0x5", "0x5"},
    {"hexTenBillion", 16, 1E+10, "____0x540B,E400", "0x540B,E400"},
    {"octal", 8, 255, "___________0377", "0377"},
    {"octalEight", 8, 8, "____________010", "010"},
    {"octalAllOnes", 8, 4294967295, "___037777777777", "037777777777"},
    {"octalZero", 8, 0, "_____________00", "00"},
    {"octalMinusOne", 8, -1, "____________-01", "-01"},
    {"octalNegativeFraction", 8, -3.99, "____________-03", "-03"},
    // What a division by zero or an overflow leaves.
    {"infinity", 10, std::numeric_limits<double>::infinity(), "__________Error", "Error"},
    {"negativeInfinity", 10, -std::numeric_limits<double>::infinity(), "_________-Error", "-Error"},
    {"notANumber", 10, std::numeric_limits<double>::quiet_NaN(), "__________Error", "Error"},
    {"negativeNotANumber", 10, -std::numeric_limits<double>::quiet_NaN(), "__________Error", "Error"},
    {"hexInfinity", 16, std::numeric_limits<double>::infinity(), "____________0x0", "0x0"},
    {"octalNegativeInfinity", 8, -std::numeric_limits<double>::infinity(), "____________-00", "-00"},
    {"hexBeyondTruncation", 16, 1E+300, "____________0x0", "0x0"},
};

class DisplayLineTest : public EngineTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayLineTest, ShowsCellsAndKeepsClipText) {
    const DisplayCase& c = GetParam();
    // The state is set directly instead of by keys, so the single repaint expected below is the
    // one showValue() requests.
    calc.radix = static_cast<std::uint16_t>(c.radix);
    calc.current = c.value;
    showValue();
    EXPECT_EQ(cells(), c.cells);
    EXPECT_STREQ(calc.clipText.data(), c.clip);
    EXPECT_EQ(calc.showBits, 0);
    EXPECT_EQ(effects().repaints, 1);
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayLineTest, ::testing::ValuesIn(DISPLAY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CellsHoldGlyphOffsets) {
    calc.current = 1234567;
    showValue();
    // The digit 0 has offset 6 and glyphs are 6 apart, so 1 is 12 and 7 is 48; the comma is 114
    // and a leading blank is 0.
    const std::array<std::uint8_t, 15> expected = {0, 0, 0, 0, 0, 0, 12, 114, 18, 24, 30, 114, 36, 42, 48};
    EXPECT_EQ(calc.displayCells, expected);
}

TEST_F(EngineTest, GlyphOffsetsCoverExactlyTheGlyphStrip) {
    const std::pair<char, int> known[] = {{' ', 0},   {'0', 6},   {'9', 60},  {'A', 66},  {'F', 96},  {'-', 102},
                                          {'x', 108}, {',', 114}, {'.', 120}, {'r', 126}, {'o', 132}, {'+', 138}};
    for (auto [c, offset] : known) EXPECT_EQ(glyphOffsets[static_cast<unsigned char>(c)], offset) << c;
    int withGlyph = 0;
    for (int code = 0; code < 256; ++code) withGlyph += glyphOffsets[code] != 0;
    EXPECT_EQ(withGlyph, 23);  // every glyph but the blank
    for (char c : std::string("abcdefXNI\xff")) EXPECT_EQ(glyphOffsets[static_cast<unsigned char>(c)], 0) << c;
}

TEST_F(EngineTest, BinaryShowsLampsAndLeavesLineAlone) {
    calc.current = 7;
    showValue();
    const auto cellsBefore = calc.displayCells;
    // Copied into a string, because a bare pointer would follow the live text and the check at the
    // end would compare it with itself.
    const std::string clipBefore = calc.clipText.data();
    // The lamps take the integer part in two's complement, unlike the signed hex line: -5 becomes
    // 2^32 - 5, which is 0xFFFFFFFB.
    const std::pair<double, std::uint32_t> patterns[] = {{-1, 0xFFFFFFFFu}, {5.7, 5u}, {-5, 0xFFFFFFFBu}};
    calc.radix = 2;
    for (auto [value, pattern] : patterns) {
        calc.current = value;
        showValue();
        EXPECT_EQ(calc.bitPattern, pattern) << value;
        EXPECT_EQ(calc.showBits, 1);
    }
    EXPECT_EQ(calc.displayCells, cellsBefore);
    EXPECT_EQ(calc.clipText.data(), clipBefore);
    // One repaint for the decimal 7 and one for each of the three patterns.
    EXPECT_EQ(effects().repaints, 4);
}

TEST_F(EngineTest, DisplayLineDropsOneLeadingBlankFromClipText) {
    setDisplayLine("  12");
    EXPECT_STREQ(calc.clipText.data(), " 12");
    EXPECT_EQ(cells(), "_____________12");
    // An empty line has no blank to drop, and it must also wipe the 12 that the call before left
    // in the cells.
    setDisplayLine("");
    EXPECT_STREQ(calc.clipText.data(), "");
    EXPECT_EQ(cells(), "_______________");
    EXPECT_EQ(calc.showBits, 0);
}

TEST_F(EngineTest, NumbersUseAPointWhateverTheLocale) {
    // The build compiles this locale into the test's LOCPATH; its decimal point is a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    calc.current = 1234.5;
    showValue();
    const std::string fixed = calc.clipText.data();
    calc.current = 1.5E-20;
    showValue();
    const std::string exponent = calc.clipText.data();
    // The locale belongs to the whole process, so it goes back to C before the checks and later
    // tests do not inherit it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(fixed, "1,234.5");
    EXPECT_EQ(exponent, "1.5E-20");
}

}  // namespace
}  // namespace zifferon::testing
