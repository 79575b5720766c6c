// Paste: which texts become which keys in each base, and that a paste through the shell types all its
// keys or none; the literal copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paste.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

struct TextRow {
    const char* name;
    std::string text;
    int radix;
    const char* keys;  // nullptr: refused
};

const std::string MINUS_SIGN = "\xE2\x88\x92";  // U+2212
const std::string EN_DASH = "\xE2\x80\x93";     // U+2013
const std::string ONE_NUL_TWO("1\0002", 3);

const TextRow TEXT_ROWS[] = {
    // Accepted forms, read in the current base.
    {"plain", "1234", 10, "1234"},
    {"surrounding white space", " \t 42\r\n", 10, "42"},
    {"minus", "-7", 10, "7_"},
    {"plus", "+7", 10, "7"},
    {"minus sign U+2212", MINUS_SIGN + "7", 10, "7_"},
    {"white space then sign", "\n -7 ", 10, "7_"},
    {"grouping commas", "1,234,567.5", 10, "1234567.5"},
    {"underscores", "1_000_000", 10, "1000000"},
    {"apostrophes", "1'000", 10, "1000"},
    {"single spaces between digits", "1 234 567", 10, "1234567"},
    {"separators in the fraction", "0.125_5", 10, "0.1255"},
    {"no integer digits types a 0", ".5", 10, "0.5"},
    {"negative without integer digits", "-.5", 10, "0.5_"},
    {"trailing point", "5.", 10, "5."},
    {"leading zeros dropped", "007", 10, "7"},
    {"leading zeros before a point", "000.25", 10, "0.25"},
    {"zero", "0", 10, "0"},
    {"negative zero", "-0", 10, "0_"},
    {"hex digits in either case", "fF9a", 16, "ff9a"},
    {"hex read without a prefix", "255", 16, "255"},
    {"hex fraction", "f.8", 16, "f.8"},
    {"an E is a hex digit", "1E5", 16, "1e5"},
    {"the program's own octal copy", "0377", 8, "377"},
    {"the 32 lamp digits", "10110011100011110000111110000001", 2, "10110011100011110000111110000001"},

    // A prefix of the current base is dropped.
    {"0x in hex", "0xFF", 16, "ff"},
    {"0X in hex", "0XfF", 16, "ff"},
    {"the program's own hex copy", "0xFFFF,FFFF", 16, "ffffffff"},
    {"negative hex", "-0xff", 16, "ff_"},
    {"hex fraction with prefix", "0xf.8", 16, "f.8"},
    {"0b in binary", "0b101", 2, "101"},
    {"0B in binary", "0B0", 2, "0"},
    {"0o in octal", "0o377", 8, "377"},
    {"0O in octal", "0O17", 8, "17"},

    // A prefix of another base: a whole number converted to the current base.
    {"hex to decimal", "0xFF", 10, "255"},
    {"hex copy to decimal", "0xFFFF,FFFF", 10, "4294967295"},
    {"negative hex to decimal", "-0x10", 10, "16_"},
    {"U+2212 with a prefix", MINUS_SIGN + "0x10", 10, "16_"},
    {"binary to decimal", "0b101", 10, "5"},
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

    // Refused: not one number.
    {"exponent", "1.5E+20", 10, nullptr},
    {"exponent in hex", "1.5E+20", 16, nullptr},
    {"lower-case exponent", "1e5", 10, nullptr},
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
    {"separator after the point", "1._5", 10, nullptr},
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
        {"exponent, no entry", "5+", "1.5E+20"},
        {"exponent over an entry", "5+12.5t", "1.5E+20"},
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
    paste("1e5");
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
        {"painted lamps as they are", "5B", "00000000000000000000000000000101"},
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
    EXPECT_EQ(shellLog.copied[0], "00000000000100101101011010000111");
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

}  // namespace
}  // namespace zifferon::testing
