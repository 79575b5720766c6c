// The displayed text as a literal: only the grouping commas go, whatever else the line holds, and what is
// left reads back as the value the calculator holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "literal.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

TEST(CleanLiteral, DropsOnlyTheCommas) {
    const struct {
        const char* name;
        const char* text;
        const char* literal;
    } rows[] = {
        {"decimal groups and a fraction", "1,234,567.5", "1234567.5"},
        {"negative decimal", "-9,876,543,210", "-9876543210"},
        {"hexadecimal groups of four", "0xFFFF,FFFF", "0xFFFFFFFF"},
        {"negative hexadecimal", "-0x1,0000", "-0x10000"},
        {"octal has no commas", "037777777777", "037777777777"},
        {"binary lamps' digits", "00000000000000000000000000001101", "00000000000000000000000000001101"},
        {"exponent stays", "1.23456789E+20", "1.23456789E+20"},
        {"error stays", "-Error", "-Error"},
        {"empty display", "", ""},
        {"commas side by side", ",1,,2,", "12"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::array<char, CLIP_SIZE> out;
        out.fill('#');
        cleanLiteral(row.text, out);
        EXPECT_STREQ(out.data(), row.literal);
    }
}

TEST(CleanLiteral, StopsAtThirtyTwoCharacters) {
    // 40 digits with commas between them: the first 32 digits, never past the buffer.
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::string(1, static_cast<char>('0' + i % 10)) + ",";
    std::array<char, CLIP_SIZE> out;
    cleanLiteral(text.c_str(), out);
    EXPECT_STREQ(out.data(), "01234567890123456789012345678901");
}

using LiteralOfDisplay = ShellTest;

// Each row's keys leave a value whose copy text has commas; without them strtod and strtoll, as C reads its
// literals, read back exactly the value shown.
TEST_F(LiteralOfDisplay, ReadsBackAsTheValue) {
    const struct {
        const char* keys;
        const char* literal;
        int base;  // 0 reads the 0x and 0 prefixes as C does; -1 reads a decimal with strtod
        double value;
    } rows[] = {
        {"1234567.5", "1234567.5", -1, 1234567.5}, {"9876543210_", "-9876543210", -1, -9876543210.0},
        {"H 1~", "0xFFFFFFFE", 0, 4294967294.0},   {"H 123456", "0x123456", 0, 1193046.0},
        {"O 1777777", "01777777", 0, 524287.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        SetUp();
        typeAndPaint(row.keys);
        std::array<char, CLIP_SIZE> out;
        cleanLiteral(calc.clipText.data(), out);
        EXPECT_STREQ(out.data(), row.literal);
        const double read = row.base < 0 ? std::strtod(out.data(), nullptr)
                                         : static_cast<double>(std::strtoll(out.data(), nullptr, row.base));
        EXPECT_EQ(read, row.value);
        EXPECT_EQ(read, calc.current);
    }
}

}  // namespace
}  // namespace zifferon::testing
