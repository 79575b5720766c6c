// Paste: which texts become which keys in each base, and that a paste through the shell types all its
// keys or none; the literal copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "paste.h"
#include "random_keys.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

struct TextRow {
    const char* name;
    std::string text;
    int radix;
    const char* keys;  // nullptr: refused
};

const std::string MINUS_SIGN = "\xE2\x88\x92";       // U+2212
const std::string EN_DASH = "\xE2\x80\x93";          // U+2013
const std::string NO_BREAK = "\xC2\xA0";             // U+00A0
const std::string NARROW_NO_BREAK = "\xE2\x80\xAF";  // U+202F
const std::string THIN = "\xE2\x80\x89";             // U+2009
const std::string ONE_NUL_TWO("1\0002", 3);

const TextRow TEXT_ROWS[] = {
    // Accepted forms, read in the current base.
    {"plain", "1234", 10, "1234"},
    {"surrounding white space", " \t 42\r\n", 10, "42"},
    {"minus", "-7", 10, "7_"},
    {"plus", "+7", 10, "7"},
    {"minus sign U+2212", MINUS_SIGN + "7", 10, "7_"},
    {"white space then sign", "\n -7 ", 10, "7_"},
    {"no integer digits types a 0", ".5", 10, "0.5"},
    {"negative without integer digits", "-.5", 10, "0.5_"},
    {"trailing point", "5.", 10, "5."},
    {"leading zeros dropped", "007", 10, "7"},
    {"leading zeros before a point", "000.25", 10, "0.25"},
    {"zero", "0", 10, "0"},
    {"negative zero", "-0", 10, "0_"},
    {"hex digits in either case", "fF9a", 16, "ff9a"},
    {"hex read without a prefix", "255", 16, "255"},
    {"an E is a hex digit", "1E5", 16, "1e5"},
    {"the program's own octal copy", "0377", 8, "377"},
    {"the 32 lamp digits", "10110011100011110000111110000001", 2, "10110011100011110000111110000001"},

    // A prefix of the current base is dropped.
    {"0x in hex", "0xFF", 16, "ff"},
    {"0X in hex", "0XfF", 16, "ff"},
    {"the program's own hex copy", "0xFFFF,FFFF", 16, "ffffffff"},
    {"negative hex", "-0xff", 16, "ff_"},
    {"0b in binary", "0b101", 2, "101"},
    {"0B in binary", "0B0", 2, "0"},
    {"the program's own binary literal", "0b00000000000000000000000011111111", 2, "11111111"},
    {"0o in octal", "0o377", 8, "377"},
    {"0O in octal", "0O17", 8, "17"},

    // A prefix of another base: a whole number converted to the current base.
    {"hex to decimal", "0xFF", 10, "255"},
    {"hex copy to decimal", "0xFFFF,FFFF", 10, "4294967295"},
    {"negative hex to decimal", "-0x10", 10, "16_"},
    {"U+2212 with a prefix", MINUS_SIGN + "0x10", 10, "16_"},
    {"binary to decimal", "0b101", 10, "5"},
    {"binary literal to decimal, not octal", "0b00000000000000000000000011111111", 10, "255"},
    {"octal to decimal", "0o17", 10, "15"},
    {"hex to binary", "0xFF", 2, "11111111"},
    {"hex to octal", "0xFF", 8, "377"},
    {"binary to octal", "0b1000", 8, "10"},
    {"octal to hex", "0o377", 16, "ff"},
    {"a prefix reads as a prefix in hex", "0b1111", 16, "f"},
    {"zero fraction is whole", "0x10.00", 10, "16"},
    {"zero converts to 0", "0x000", 10, "0"},
    {"beyond 64 bits", "0x1_0000_0000_0000_0000", 10, "18446744073709551616"},
    {"120 bits to 37 decimal digits", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 10, "1329227995784915872903807060280344575"},
    {"38 binary digits", "0x3FFFFFFFFF", 2, "11111111111111111111111111111111111111"},
    {"152 binary digits to 38 hex digits", "0b" + std::string(152, '1'), 16, "ffffffffffffffffffffffffffffffffffffff"},

    // Digit groups: one separator kind a number, in the integer part only; the first group 1 to N digits,
    // every later one N: 3 in decimal and octal, 4 in hex, 4 or 8 in binary.
    {"grouping commas", "1,234,567.5", 10, "1234567.5"},
    {"first group of three", "123,456", 10, "123456"},
    {"apostrophes", "1'000", 10, "1000"},
    {"single spaces between digits", "1 234 567", 10, "1234567"},
    {"no-break spaces", "1" + NO_BREAK + "234" + NO_BREAK + "567", 10, "1234567"},
    {"narrow no-break space", "12" + NARROW_NO_BREAK + "345.5", 10, "12345.5"},
    {"thin spaces", "1" + THIN + "000" + THIN + "000", 10, "1000000"},
    {"hex in groups of four", "0xDEAD,BEEF", 10, "3735928559"},
    {"hex with a short first group", "1,0000", 16, "10000"},
    {"C++ digit separators", "0xDEAD'BEEF", 16, "deadbeef"},
    {"octal in groups of three", "17,777", 8, "17777"},
    {"binary nibbles", "101 0101", 2, "1010101"},
    {"binary bytes", "1111 00000000", 2, "111100000000"},
    {"underscores anywhere", "1_0_00", 10, "1000"},
    {"underscore in the fraction", "0.125_5", 10, "0.1255"},
    {"decimal comma", "1,5", 10, nullptr},
    {"decimal comma after a zero", "0,5", 10, nullptr},
    {"group of two", "12,34", 10, nullptr},
    {"point for groups, comma for the fraction", "1.234,50", 10, nullptr},
    {"group of four after three", "1,234,5678", 10, nullptr},
    {"first group of four", "1234,567", 10, nullptr},
    {"a group of one", "1 2", 10, nullptr},
    {"grouped integer cut short by the point", "1,23.5", 10, nullptr},
    {"mixed separators", "1,234 567", 10, nullptr},
    {"no-break space and comma", "1" + NO_BREAK + "234,567", 10, nullptr},
    {"underscore and comma", "1_234,567", 10, nullptr},
    {"separator after the point", "0.125,5", 10, nullptr},
    {"hex in groups of three", "0xFFF,FFF", 16, nullptr},
    {"decimal groups in hex", "1,234", 16, nullptr},
    {"octal in groups of four", "1,0000", 8, nullptr},
    {"binary in groups of three", "101 010", 2, nullptr},
    {"binary nibbles and bytes", "1 0000 00000000", 2, nullptr},
    {"binary first group beyond a nibble", "10101 0101", 2, nullptr},
    {"two no-break spaces", "1" + NO_BREAK + NO_BREAK + "234", 10, nullptr},
    {"no-break space at the end", "1234" + NO_BREAK, 10, nullptr},

    // Only decimal shows a fraction: in the other bases a fraction is refused unless it is zeros.
    {"hex fraction", "f.8", 16, nullptr},
    {"hex fraction with prefix", "0xf.8", 16, nullptr},
    {"hex fraction grouped", "0x1,2345.5", 16, nullptr},
    {"octal fraction", "7.4", 8, nullptr},
    {"binary fraction", "1.1", 2, nullptr},
    {"zeros of a hex fraction", "f.00", 16, "f"},
    {"a point ending a binary number", "0b11.", 2, "11"},

    // A decimal exponent types the plain digits of the number, as short as they go.
    {"the display's exponent", "9.9999998E+15", 10, "9999999800000000"},
    {"exponent of a whole mantissa", "1E+15", 10, "1000000000000000"},
    {"negative exponent", "1.5e-7", 10, "0.00000015"},
    {"exponent without a sign", "2E3", 10, "2000"},
    {"lower-case e", "1e5", 10, "100000"},
    {"point into the digits", "12.5E-1", 10, "1.25"},
    {"point right in front of the digits", "5E-1", 10, "0.5"},
    {"mantissa's trailing zeros dropped", "2.50E1", 10, "25"},
    {"mantissa's leading zeros dropped", "0.05E2", 10, "5"},
    {"point ending the mantissa", "5.E1", 10, "50"},
    {"negative with exponent", "-1.5E+20", 10, "150000000000000000000_"},
    {"zero with an exponent", "0.0E+99", 10, "0"},
    {"grouped mantissa", "1,234.5E3", 10, "1234500"},
    {"the largest that fits", "1E+37", 10, "10000000000000000000000000000000000000"},
    {"the smallest that fits", "1E-36", 10, "0.000000000000000000000000000000000001"},
    {"needs 39 digits", "1E+38", 10, nullptr},
    {"needs 39 characters", "1E-37", 10, nullptr},
    {"the display's tiny value", "1.23456789E-100", 10, nullptr},
    {"exponent beyond any entry", "1E+99999999999999999999", 10, nullptr},
    // Zero stays zero under any exponent the reader takes, up to 9999; past that the text is no display's.
    {"zero under the largest exponent read", "0E9999", 10, "0"},
    {"zero under an exponent past it", "0E99999", 10, nullptr},
    {"zero under a negative exponent past it", "0E-99999", 10, nullptr},
    {"exponent without digits", "1E", 10, nullptr},
    {"exponent with only a sign", "1E+", 10, nullptr},
    {"exponent without a mantissa", "E5", 10, nullptr},
    {"exponent of a point alone", ".E5", 10, nullptr},
    {"fraction in the exponent", "1E1.5", 10, nullptr},
    {"separator in the exponent", "1E1,000", 10, nullptr},
    {"two exponents", "1E1E1", 10, nullptr},
    {"exponent after a separator", "1,E5", 10, nullptr},
    {"exponent in hex", "1.5E+20", 16, nullptr},
    {"exponent in octal", "1E5", 8, nullptr},
    {"exponent in binary", "1E1", 2, nullptr},
    {"a hex prefix keeps E a digit", "0x1E5", 10, "485"},
    {"a binary prefix has no E", "0b1E1", 10, nullptr},

    // C and C++ integer suffixes after a whole number, any case.
    {"u", "0xFFu", 10, "255"},
    {"L", "255L", 10, "255"},
    {"ull", "1ull", 10, "1"},
    {"LLU", "7LLU", 10, "7"},
    {"ul", "5uL", 10, "5"},
    {"lu", "5Lu", 10, "5"},
    {"ll on a negative number", "-3ll", 10, "3_"},
    {"UL in hex", "0xffUL", 16, "ff"},
    {"u on a binary number", "0b101u", 2, "101"},
    {"u on a grouped number", "1,000u", 10, "1000"},
    {"suffix after a fraction", "1.5u", 10, nullptr},
    {"suffix after a point", "1.u", 10, nullptr},
    {"suffix after an exponent", "1E5L", 10, nullptr},
    {"u twice", "1uu", 10, nullptr},
    {"l u l", "1lul", 10, nullptr},
    {"suffix alone", "u", 10, nullptr},
    {"suffix behind a prefix alone", "0xu", 16, nullptr},
    {"space before the suffix", "1 u", 10, nullptr},
    {"float suffix", "1f", 10, nullptr},

    // Refused: not one number.
    {"two numbers", "12 34 56 x", 10, nullptr},
    {"two spaces part two numbers", "12  34", 10, nullptr},
    {"a number and a word", "42 apples", 10, nullptr},
    {"letter outside decimal", "1a", 10, nullptr},
    {"digit outside octal", "8", 8, nullptr},
    {"digit outside binary", "102", 2, nullptr},
    {"letter outside hex", "fg", 16, nullptr},
    {"hex digit after a binary prefix", "0b12", 16, nullptr},
    {"empty", "", 10, nullptr},
    {"only white space", " \n\t", 10, nullptr},
    {"only a point", ".", 10, nullptr},
    {"only a sign", "-", 10, nullptr},
    {"only a prefix", "0x", 16, nullptr},
    {"two points", "1.2.3", 10, nullptr},
    {"two separators", "1,,000", 10, nullptr},
    {"leading separator", ",5", 10, nullptr},
    {"trailing separator", "5,", 10, nullptr},
    {"separator before the point", "1,.5", 10, nullptr},
    {"separator right after the point", "1._5", 10, nullptr},
    {"separator after the prefix", "0x_ff", 16, nullptr},
    {"space after the sign", "- 5", 10, nullptr},
    {"two signs", "+-5", 10, nullptr},
    {"sign behind the digits", "5-", 10, nullptr},
    {"U+2212 behind the digits", "5" + MINUS_SIGN, 10, nullptr},
    {"en dash is no sign", EN_DASH + "5", 10, nullptr},
    {"sign after the prefix", "0x-5", 10, nullptr},
    {"the display's error text", "Error", 10, nullptr},
    {"NUL inside the text", ONE_NUL_TWO, 10, nullptr},

    // Refused: another base's number that is no whole number or does not fit.
    {"hex fraction to decimal", "0x1.8", 10, nullptr},
    {"binary fraction to hex", "0b1.1", 16, nullptr},
    {"128 bits need 39 decimal digits", "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 10, nullptr},
    {"2^38 needs 39 binary digits", "0x4000000000", 2, nullptr},
    {"153 binary digits need 39 hex digits", "0b" + std::string(153, '1'), 16, nullptr},
    {"beyond 160 bits", "0x1" + std::string(40, '0'), 16, nullptr},

    // The entry holds 38 typed characters.
    {"38 digits", std::string(38, '9'), 10, "99999999999999999999999999999999999999"},
    {"39 digits", std::string(39, '9'), 10, nullptr},
    {"38 with the point", std::string(36, '1') + ".5", 10, "111111111111111111111111111111111111.5"},
    {"39 with the point", std::string(37, '1') + ".5", 10, nullptr},
    {"38 behind a prefix", "0x" + std::string(38, 'f'), 16, "ffffffffffffffffffffffffffffffffffffff"},
    {"the 0 typed before the point counts", "." + std::string(37, '1'), 10, nullptr},
    {"leading zeros do not count", std::string(30, '0') + std::string(38, '1'), 2,
     "11111111111111111111111111111111111111"},

    // The text holds at most 256 bytes.
    {"256 bytes", std::string(255, ' ') + "7", 10, "7"},
    {"257 bytes", std::string(256, ' ') + "7", 10, nullptr},
};

TEST(PasteKeys, TextsAndBasesGiveKeysOrRefusal) {
    for (const TextRow& row : TEXT_ROWS) {
        SCOPED_TRACE(row.name);
        const PasteKeys keys = pasteKeys(row.text.data(), row.text.size(), row.radix);
        if (row.keys == nullptr) {
            EXPECT_EQ(keys.length, 0) << "typed " << keys.keys.data();
        } else {
            EXPECT_EQ(std::string(keys.keys.data(), static_cast<std::size_t>(keys.length)), row.keys);
            EXPECT_EQ(keys.keys[static_cast<std::size_t>(keys.length)], '\0');
        }
    }
}

// Only the given length counts: the bytes behind it are never read.
TEST(PasteKeys, ReadsOnlyTheGivenLength) {
    const char text[] = "12x";
    const PasteKeys keys = pasteKeys(text, 2, 10);
    EXPECT_STREQ(keys.keys.data(), "12");
}

class PasteTest : public ShellTest {
protected:
    void type(const std::string& keys) {
        for (unsigned char key : keys) handleKey(key);
    }
    // Through the shell, as a backend hands over the text it fetched.
    void paste(const std::string& text) { pasteText(text.data(), text.size()); }
    // Types keys, then checks that pasting text changes no byte of calc and beeps exactly once.
    void expectRefused(const std::string& keys, const std::string& text) {
        type(keys);
        CalcState before;
        std::memcpy(&before, &calc, sizeof calc);
        shellLog = ShellLog{};
        paste(text);
        EXPECT_EQ(std::memcmp(&before, &calc, sizeof calc), 0);
        EXPECT_EQ(shellLog.beeps, 1);
        EXPECT_EQ(shellLog.repaints, 0);
        EXPECT_TRUE(shellLog.copied.empty());
    }
    std::string entry() const { return std::string(calc.entryText.data()); }
};

TEST_F(PasteTest, BeginsAnEntryThatThePendingOperatorTakes) {
    type("5+");
    paste("3");
    type("=");
    EXPECT_EQ(calc.current, 8.0);
    EXPECT_EQ(shellLog.beeps, 0);
}

TEST_F(PasteTest, ReplacesTheEntryInProgress) {
    type("5+9");
    paste("3");
    EXPECT_EQ(entry(), " 3");
    EXPECT_EQ(calc.entering, 1);
    type("=");
    EXPECT_EQ(calc.current, 8.0);
}

TEST_F(PasteTest, TheEntryGoesOnAfterThePaste) {
    paste("12");
    type("3");
    EXPECT_EQ(calc.current, 123.0);
}

TEST_F(PasteTest, NegativeNumberGetsTheSignChange) {
    type("7");
    paste("-12.5");
    EXPECT_EQ(entry(), "-12.5");
    EXPECT_EQ(calc.current, -12.5);
    EXPECT_STREQ(calc.clipText.data(), "-12.5");
    type("+2=");
    EXPECT_EQ(calc.current, -10.5);
}

TEST_F(PasteTest, NegativeOverANegativeEntryStaysNegative) {
    type("7_");
    paste(MINUS_SIGN + "3");
    EXPECT_EQ(calc.current, -3.0);
}

TEST_F(PasteTest, ConvertsAnotherBaseIntoTheCurrentOne) {
    type("H");
    paste("4294967295");  // no prefix: hexadecimal digits
    EXPECT_STREQ(calc.clipText.data(), "0x9496,7295") << "more than 32 bits show their low 32";
    type("D");
    paste("0xFFFF,FFFF");
    EXPECT_EQ(calc.current, 4294967295.0);
    EXPECT_EQ(calc.radix, 10);
    EXPECT_STREQ(calc.clipText.data(), "4,294,967,295");
}

TEST_F(PasteTest, BinaryPasteLightsTheLamps) {
    type("B");
    paste("0xA5");
    EXPECT_EQ(calc.showBits, 1);
    EXPECT_EQ(calc.bitPattern, 0xA5u);
}

// After 1.5 + a typed '.' is refused (the last entry held one); the 0 the paste types first begins a
// new entry, so .5 is accepted.
TEST_F(PasteTest, PointFirstAfterAnEntryWithAPoint) {
    type("1.5+");
    paste(".5");
    type("=");
    EXPECT_EQ(calc.current, 2.0);
    EXPECT_EQ(shellLog.beeps, 0);
}

TEST_F(PasteTest, GoodPasteMakesOneRepaint) {
    type("5+");
    shellLog = ShellLog{};
    paste("-1,234,567.25");  // eleven keys, each of which asks for a repaint on its own
    EXPECT_EQ(shellLog.repaints, 1);
    EXPECT_EQ(shellLog.beeps, 0);
    EXPECT_EQ(calc.current, -1234567.25);
}

TEST_F(PasteTest, RefusedTextChangesNothing) {
    const struct {
        const char* name;
        const char* keys;
        std::string text;
    } rows[] = {
        // clang-format off
        {"decimal comma, no entry", "5+", "1,5"},
        {"exponent the entry cannot hold, over an entry", "5+12.5t", "1E+38"},
        {"letter outside the base", "H12", "12g"},
        {"empty text over an entry", "3", ""},
        {"fraction into another base", "Bm101", "0x1.8"},
        {"too long for the entry", "9", std::string(39, '1')},
        {"NUL inside the text", "5", std::string("12\0 34", 6)},
        {"NUL behind the number", "5", std::string("12\0", 3)},
        // clang-format on
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        expectRefused(row.keys, row.text);
    }
}

// The text is a good number, but the engine refuses one of its keys: everything typed before it, the
// clear entry included, is undone.
TEST_F(PasteTest, KeyRefusedByTheEngineUndoesTheWholePaste) {
    const std::string full(38, '1');
    const struct {
        const char* name;
        std::string keys;
    } rows[] = {
        // Clear entry leaves the length of a full entry, so the digits after it are refused.
        {"over a full entry in progress", full},
        {"after clear entry of a full entry", full + "u"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        expectRefused(row.keys, "25");
    }
}

TEST_F(PasteTest, OneBeepHowEverManyKeysWouldBeRefused) {
    type(std::string(38, '1') + "u");
    shellLog = ShellLog{};
    paste("123456");
    EXPECT_EQ(shellLog.beeps, 1);
}

// The effects held back during the paste go back to the host: keys typed afterwards beep and repaint.
TEST_F(PasteTest, HostEffectsComeBackAfterThePaste) {
    paste("1.5");
    paste("1,5");
    shellLog = ShellLog{};
    type("9.");
    EXPECT_EQ(shellLog.repaints, 1);
    EXPECT_EQ(shellLog.beeps, 1);
}

using LiteralCopyTest = ShellTest;

TEST_F(LiteralCopyTest, DisplayedValueWithoutGroupingCommas) {
    const struct {
        const char* name;
        std::string keys;
        const char* literal;
    } rows[] = {
        {"decimal groups", "1234567.5", "1234567.5"},
        {"negative decimal", "1234_", "-1234"},
        {"hex groups", "H ffffffff", "0xFFFFFFFF"},
        {"negative hex", "H 10000_", "-0x10000"},
        {"octal has none", "O 377", "0377"},
        {"exponent stays", "1" + std::string(20, '0'), "1E+20"},
        {"painted lamps behind 0b", "5B", "0b00000000000000000000000000000101"},
        {"blank display", "12\x1b", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        typeAndPaint(row.keys);
        CalcState before;
        std::memcpy(&before, &calc, sizeof calc);
        shellLog = ShellLog{};
        copyLiteral();
        ASSERT_EQ(shellLog.copied.size(), 1u);
        EXPECT_EQ(shellLog.copied[0], row.literal);
        EXPECT_EQ(shellLog.copiedLengths[0], std::strlen(row.literal));
        EXPECT_EQ(std::memcmp(&before, &calc, sizeof calc), 0);
        EXPECT_EQ(shellLog.beeps + shellLog.repaints, 0);
    }
}

// Like the copy key, the literal copy carries what the display shows, also before a paint drew the lamps.
TEST_F(LiteralCopyTest, LampsNotYetPaintedArriveAsTheyShow) {
    typeAndPaint("1234567");
    handleKey('B');
    copyLiteral();
    ASSERT_EQ(shellLog.copied.size(), 1u);
    EXPECT_EQ(shellLog.copied[0], "0b00000000000100101101011010000111");
}

TEST_F(LiteralCopyTest, WithoutAClipboardNothingChanges) {
    typeAndPaint("5B");
    calc.clipText.fill('\0');
    withoutClipboard();
    shellLog = ShellLog{};
    copyLiteral();
    EXPECT_EQ(calc.clipText[0], '\0');
    EXPECT_EQ(shellLog.beeps + shellLog.repaints, 0);
}

// A copy the system clipboard did not take rings once and leaves the calculator as it was.
TEST_F(LiteralCopyTest, RefusedCopyBeepsOnceAndChangesNothing) {
    typeAndPaint("H ff");
    CalcState before;
    std::memcpy(&before, &calc, sizeof calc);
    shellLog = ShellLog{};
    refuseCopy();
    EXPECT_EQ(std::memcmp(&before, &calc, sizeof calc), 0);
    EXPECT_EQ(shellLog.beeps, 1);
    EXPECT_EQ(shellLog.repaints, 0);
    EXPECT_TRUE(shellLog.copied.empty());
}

// What the literal copy puts on the clipboard, pasted back in the same base, is the same value.
TEST_F(LiteralCopyTest, PastesBackToTheSameValue) {
    const char* rows[] = {"1234567.5", "H ffffffff", "H 10000_", "O 377", "B 1100101", "98765_"};
    for (const char* keys : rows) {
        SCOPED_TRACE(keys);
        SetUp();
        typeAndPaint(keys);
        const double shown = calc.current;
        typeAndPaint("=");  // the entry ends, so the paste begins a new one
        copyLiteral();
        ASSERT_EQ(shellLog.copied.size(), 1u);
        const std::string& text = shellLog.copied[0];
        typeAndPaint("\x1b");
        pasteText(text.data(), text.size());
        EXPECT_EQ(calc.current, shown) << text;
    }
}

// What the display shows: the lamps' pattern while they are on, else the 15 cells.
struct Shown {
    bool lamps;
    std::uint32_t pattern;
    std::array<std::uint8_t, DISPLAY_CELLS> cells;
    bool operator==(const Shown&) const = default;
};

Shown shownNow() {
    if (calc.showBits) return {true, calc.bitPattern, {}};
    return {false, 0, calc.displayCells};
}

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    if (shown.lamps) return out << "lamps " << std::hex << shown.pattern << std::dec;
    out << '"';
    for (std::uint8_t cell : shown.cells) out << GLYPH_CHARS[cell / GLYPH_PITCH];
    return out << '"';
}

// The characters the plain digits of one of the display's exponent texts take: the display writes an
// exponent only from E+14 up, with at most 9 digits in front of it, and from E-05 down, so 1.5E-07 is
// 0.00000015 (10) and 1E+20 is 21 digits.
std::size_t plainLength(const std::string& text) {
    const std::size_t e = text.find('E');
    const int exponent = std::stoi(text.substr(e + 1));
    std::size_t mantissa = 0;
    for (std::size_t i = 0; i < e; ++i) mantissa += text[i] >= '0' && text[i] <= '9';
    return exponent >= 0 ? static_cast<std::size_t>(exponent) + 1 : mantissa + static_cast<std::size_t>(1 - exponent);
}

// Keys to the display's limits, which random keys seldom reach: the exponent forms both ways, the longest
// decimal texts, the last exponents the entry holds as plain digits and the first it does not, and Error.
const char* const LIMIT_KEYS[] = {
    "99999998*100000000=",                               // 9.9999998E+15
    "123456789012345",                                   // 1.23456789E+14
    "99999999999999.5",                                  // 1E+14, rounded from 14 nines and a half
    "1/3=",                                              // 0.33333333333333, cut to 15 cells
    "1234567890123.45",                                  // 13 integer digits lose their fraction digit
    "123456789.123456",                                  // 123456789.12346
    "0.00012345678901234",                               // 19 characters without an exponent
    "0.000099999999995",                                 // 9.9999999995E-05 rounds to 0.0001
    "1/7/100000=",                                       // 1.42857143E-06
    "1/100000=_",                                        // -1E-05
    "9999999999999999999999999999999999999",             // 1E+37: 38 digits
    "99999999999999999999999999999999999999",            // 1E+38: 39 digits, refused
    "1/9/1000000000/1000000000/1000000000=",             // 1.11111111E-28: 38 characters
    "1/9/1000000000/1000000000/10000000000=",            // 1.11111111E-29: 39 characters, refused
    "2/3/1000000000/1000000000/1000000000/1000000000=",  // 6.66666667E-37, refused
    "1/0=",                                              // Error
    "1/0=_",                                             // -Error
    "12345678901_",                                      // -12,345,678,901: 15 cells
    "5*0.2_=",                                           // -1: hex -0x1, octal -01, binary all lamps
};

using RoundTripTest = ShellTest;

// Every text the calculator copies in a mode (the copy key's and the literal copy's), pasted into a fresh
// calculator in that mode, shows what it was copied from. The keys are random, 3000 sequences a mode, and
// those to the limits above, typed in that mode (their mode keys left out). The round trip cannot hold for
// these displays:
// - a blank display (CE, CLR) copies an empty text, and Error is no number: both pastes are refused;
// - a decimal exponent text whose plain digits the 38-character entry cannot hold (every value from 1E+38
//   up, and from 1E-29 down with a 9-digit mantissa) is refused, since the entry could not show it;
// - -0x0 and -00 show a negative fraction above -1 in hexadecimal and octal. The text says zero, and a
//   paste types no hidden fraction, so it shows 0x0 and 00.
TEST_F(RoundTripTest, CopiesPasteBackToTheSameDisplay) {
    constexpr std::size_t SEQUENCES = 3000, MAX_KEYS = 80;
    const std::string modeKeys = "DHOB";
    int pasted = 0, exponents = 0, refused = 0;
    for (std::size_t m = 0; m < modeKeys.size(); ++m) {
        const char mode = modeKeys[m];
        std::vector<std::string> sequences =
            support::randomKeySequences(18 + static_cast<unsigned>(m), SEQUENCES, MAX_KEYS);
        sequences.insert(sequences.end(), std::begin(LIMIT_KEYS), std::end(LIMIT_KEYS));
        for (const std::string& sequence : sequences) {
            std::string keys(1, mode);
            for (char key : sequence) {
                if (modeKeys.find(key) == std::string::npos) keys += key;
            }
            resetCalc();
            shellLog = ShellLog{};
            for (unsigned char key : keys) typeKey(key);
            const Shown shown = shownNow();
            typeKey('P');
            copyLiteral();
            ASSERT_GE(shellLog.copied.size(), 2u);
            const std::vector<std::string> texts(shellLog.copied.end() - 2, shellLog.copied.end());
            for (const std::string& text : texts) {
                SCOPED_TRACE(std::string("keys ") + keys + ", pasted " + text);
                resetCalc();
                typeKey(static_cast<unsigned char>(mode));
                const Shown fresh = shownNow();
                typeKey('0');
                const Shown zero = shownNow();
                resetCalc();
                typeKey(static_cast<unsigned char>(mode));
                shellLog = ShellLog{};
                pasteText(text.data(), text.size());
                const bool error = text.find("Error") != std::string::npos;
                const bool exponent = mode == 'D' && !error && text.find('E') != std::string::npos;
                if (text.empty() || error || (exponent && plainLength(text) > 38)) {
                    EXPECT_EQ(shellLog.beeps, 1);
                    EXPECT_EQ(shownNow(), fresh);
                    ++refused;
                } else {
                    EXPECT_EQ(shellLog.beeps, 0);
                    EXPECT_EQ(shownNow(), text == "-0x0" || text == "-00" ? zero : shown);
                    ++pasted;
                    exponents += exponent;
                }
            }
        }
    }
    // The keys reach the forms that matter, not only refusals.
    EXPECT_GT(pasted, 20000);
    EXPECT_GT(exponents, 10);
    std::cout << pasted << " pasted back, " << exponents << " of them exponents, " << refused << " refused\n";
}

}  // namespace
}  // namespace zifferon::testing
