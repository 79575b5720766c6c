#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace zifferon::testing {
namespace {

TEST(Word32, TruncatesTowardZeroThroughSixtyFourBits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        std::uint32_t pattern;
    } cases[] = {
        {3.9, 3u},
        {-0.5, 0u},
        {-0.0, 0u},
        {-1.0, 0xFFFFFFFFu},
        {-1.5, 0xFFFFFFFFu},
        {4294967301.0, 5u},
        {-4294967301.0, 0xFFFFFFFBu},
        {0x1p63 - 1024, 0xFFFFFC00u},  // the largest value below 2^63
        {-0x1p63, 0u},
        // No 64-bit truncation: the pattern 0.
        {0x1p63, 0u},
        {-0x1p63 - 2048, 0u},
        {1e300, 0u},
        {inf, 0u},
        {-inf, 0u},
        {nan, 0u},
        {-nan, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(toWord32(c.value), c.pattern) << c.value;
}

TEST(Word32, ReadsPatternAsUnsigned) {
    EXPECT_EQ(fromWord32(0xFFFFFFFFu), 4294967295.0);
    EXPECT_TRUE(sameBits(fromWord32(0), 0.0));
}

TEST_F(EngineTest, OperationsOnValuesWithoutTruncationKeepRunning) {
    // Infinity and NaN on either side of every bitwise operator and the shift, and in the word keys: the
    // value without a 64-bit truncation counts as the pattern 0, and nothing is refused.
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"1/0=&5=", "0"},
        {"5&1/0=", "Error"},  // 5 & 1, then divided by zero
        {"0/0=|7=", "7"},
        {"1/0=^3=", "3"},
        {"1/0=S2=", "0"},
        {"1S1/0==", "Error"},
        {"0/0=~", "4,294,967,295"},
        {"1/0=<", "0"},
        {"1/0=>", "0"},
        {"0/0=B", "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        type(c.keys);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(calc.entering, 0);
        EXPECT_EQ(effects().beeps, 0);
    }
    SetUp();
    type("1/0=&5=");
    EXPECT_EQ(calc.current, 0.0);
    SetUp();
    type("0/0=|7=");
    EXPECT_EQ(calc.current, 7.0);
}

}  // namespace
}  // namespace zifferon::testing
