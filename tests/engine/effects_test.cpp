#include "engine_fixture.h"

namespace zifferon::testing {
namespace {

struct EffectCase {
    const char* name;
    const char* setup;
    const char* key;
    int beeps;
    int repaints;
};

// Requests made by the last key alone, counted at the step that makes them.
const EffectCase EFFECT_CASES[] = {
    {"digit", "", "1", 0, 1},
    {"refusedDigit", "", "a", 1, 0},
    {"operatorEndingEntry", "1", "+", 0, 1},
    {"operatorWithoutEntry", "1+", "-", 0, 0},
    {"modeEndingEntry", "1", "H", 0, 2},
    {"modeWithoutEntry", "1+", "H", 0, 1},
    {"binaryModeEndingEntry", "1", "B", 0, 2},
    {"wordOperationEndingEntry", "1", "~", 0, 2},
    {"wordOperationWithoutEntry", "1=", "~", 0, 1},
    {"clearEntry", "1", "u", 0, 1},
    {"clearEntryWithoutEntry", "1=", "u", 0, 0},
    {"clearAll", "", "\x1b", 0, 1},
    {"recall", "", "r", 0, 1},
    {"store", "1", "t", 0, 0},
    {"sum", "1", "m", 0, 0},
    {"copy", "1", "p", 0, 0},
    {"evaluateWithoutEntry", "1+", "\r", 0, 0},
    {"deleteWithoutEntry", "1=", "\b", 0, 0},
    {"signChangeWithoutEntry", "1=", "_", 0, 1},
};

class EffectCountTest : public EngineTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectCountTest, CountsRequestsOfOneKey) {
    const EffectCase& c = GetParam();
    type(c.setup);
    const EffectLog before = effects();
    type(c.key);
    EXPECT_EQ(effects().beeps - before.beeps, c.beeps);
    EXPECT_EQ(effects().repaints - before.repaints, c.repaints);
}

INSTANTIATE_TEST_SUITE_P(Keys, EffectCountTest, ::testing::ValuesIn(EFFECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CopyExportsClipTextAndTouchesNothing) {
    handleKey('P');  // before any display line: the empty text
    type("1234567");
    const CalcState cellsBefore = calc;
    handleKey('p');
    handleKey('P');
    ASSERT_EQ(effects().exports.size(), 3u);
    EXPECT_EQ(effects().exports[0], "");
    EXPECT_EQ(effects().exports[1], "1,234,567");
    EXPECT_EQ(effects().exports[2], "1,234,567");
    EXPECT_EQ(calc.displayCells, cellsBefore.displayCells);
    EXPECT_EQ(calc.entering, 1);
}

TEST_F(EngineTest, CopyAfterSwitchToLampsExportsEarlierText) {
    // Only a paint of the lamps writes their digits; without one the earlier line stays in clipText.
    type("12B");
    handleKey('P');
    ASSERT_EQ(effects().exports.size(), 1u);
    EXPECT_EQ(effects().exports[0], "12");
}

TEST_F(EngineTest, HostWithoutHandlersGetsNoEffects) {
    // Without handlers the keys still work (a refused key, a copy, a clear, the lamps) and nothing is
    // called; a host installed afterwards gets the effects of the keys from then on, and only those.
    installHost(HostEffects{});
    type(
        "a1+2=P\x1b"
        "B101~");
    EXPECT_EQ(calc.bitPattern, 4294967290u);
    EXPECT_EQ(shown(), "11111111111111111111111111111010");
    EXPECT_EQ(effects().beeps, 0);
    EXPECT_EQ(effects().repaints, 0);
    EXPECT_TRUE(effects().exports.empty());
    installCountingHost();
    type("2_P");  // 2 is refused in binary
    EXPECT_EQ(effects().beeps, 1);
    EXPECT_EQ(effects().repaints, 1);
    EXPECT_EQ(effects().exports.size(), 1u);
    EXPECT_EQ(shown(), "00000000000000000000000000000110");
}

}  // namespace
}  // namespace zifferon::testing
