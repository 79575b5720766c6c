#include <cmath>

#include "engine_fixture.h"

namespace zifferon::testing {
namespace {

struct ParseCase {
    const char* name;
    int radix;
    const char* entry;  // whole entryText: sign position first
    double value;       // compared bit for bit, so the sign of a zero counts
};

const ParseCase PARSE_CASES[] = {
    {"signOnly", 10, " ", 0.0},
    {"minusSignOnly", 10, "-", -0.0},
    {"minusZero", 10, "-0", -0.0},
    {"minusZeroFraction", 10, "-0.00", -0.0},
    {"lonePoint", 10, " .", 0.0},
    {"leadingPoint", 10, " .5", 0.5},
    {"trailingPoint", 10, " 5.", 5.0},
    {"commaInInteger", 10, " 1,234.5", 1234.5},
    {"commaInFraction", 10, " 1.2,5", 1.25},
    {"loneComma", 10, " ,", 0.0},
    {"hex", 16, " ff", 255.0},
    {"hexFraction", 16, " f.8", 15.5},
    {"octal", 8, " 17", 15.0},
    {"binaryFraction", 2, " 101.1", 5.5},
    {"negativeFraction", 10, "-1.5", -1.5},
    {"secondPointIgnored", 10, " 1.2.5", 1.25},
    // Every step rounded to a double, not the nearest double to the written number.
    {"piSixDigits", 10, " 3.14159", 3.141590000000000326707549902494065463542938232421875},
    {"twentyDigits", 10, " 12345678901234567890", 12345678901234569216.0},
    {"thirtyEightNines", 10, " 99999999999999999999999999999999999999", 99999999999999978859343891977453174784.0},
    {"thirtyEightHexF", 16, " ffffffffffffffffffffffffffffffffffffff", 0x1p152},
    {"thirtyEightOnes", 2, " 11111111111111111111111111111111111111", 274877906943.0},
    // A fraction digit is divided by its place, not multiplied by the place's reciprocal: 3 * (1.0 / 10) is
    // one unit in the last place above 3 / 10.
    {"fractionDigitDividedNotScaled", 10, " .3", 0.3},
    {"fractionDigitsDividedEachStep", 10, " 0.33", 0.32999999999999996},
};

class ParseEntryTest : public EngineTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseEntryTest, AccumulatesDigitByDigit) {
    const ParseCase& c = GetParam();
    calc.radix = static_cast<std::uint16_t>(c.radix);
    std::strcpy(calc.entryText.data(), c.entry);
    calc.entryLen = 0;  // not consulted: the text ends at its NUL
    parseEntry();
    EXPECT_TRUE(sameBits(calc.current, c.value)) << calc.current << " expected " << c.value;
    EXPECT_EQ(effects().repaints, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, ParseEntryTest, ::testing::ValuesIn(PARSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::testing
