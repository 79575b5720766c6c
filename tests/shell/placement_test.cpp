// Centring on screens larger, equal and smaller than the window, and the scale chosen from the dpi.
#include <gtest/gtest.h>

#include "shell.h"

namespace zifferon {
namespace {

struct Centring {
    const char* name;
    int w, h, screenW, screenH;
    bool moved;
    int x, y;
};

const Centring CENTRINGS[] = {
    {"CentresOnALargeScreen", 127, 168, 1024, 768, true, 448, 300},
    {"OddDifferenceTruncates", 126, 147, 1025, 600, true, 449, 226},
    {"ExactFitGoesToTheCorner", 127, 168, 127, 168, true, 0, 0},
    {"OnePixelNarrowerGivesX0", 127, 168, 126, 768, true, 0, 300},
    {"OnePixelLowerGivesY0", 127, 168, 1024, 167, true, 448, 0},
    {"TwoPixelsNarrowerStaysOnBothAxes", 127, 168, 125, 768, false, 0, 0},
    {"TwoPixelsLowerStaysOnBothAxes", 127, 168, 1024, 166, false, 0, 0},
    {"SmallerOnBothAxesStays", 250, 294, 200, 200, false, 0, 0},
    {"WidestSixteenBitScreen", 127, 168, 32767, 768, true, 16320, 300},
};

class CentringTest : public ::testing::TestWithParam<Centring> {};

TEST_P(CentringTest, PlacesTheOuterRectangle) {
    const Centring& c = GetParam();
    const WindowPosition position =
        centreWindow(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h),
                     static_cast<std::int16_t>(c.screenW), static_cast<std::int16_t>(c.screenH));
    EXPECT_EQ(position.moved, c.moved);
    EXPECT_EQ(position.x, c.x);
    EXPECT_EQ(position.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Placement, CentringTest, ::testing::ValuesIn(CENTRINGS),
                         [](const auto& info) { return std::string(info.param.name); });

struct Scaling {
    const char* name;
    int dpi, screenW, screenH, scale;
};

const Scaling SCALINGS[] = {
    {"Dpi96IsOne", 96, 1024, 768, 1},
    {"Dpi143RoundsDown", 143, 1024, 768, 1},
    {"Dpi144RoundsUp", 144, 1024, 768, 2},
    {"Dpi192IsTwo", 192, 3840, 2160, 2},
    {"Dpi288IsThree", 288, 3840, 2160, 3},
    {"NoDpiIsStillOne", 0, 1024, 768, 1},
    {"ScreenJustTallEnough", 480, 1024, 735, 5},
    {"LoweredUntilTheHeightFits", 576, 1024, 768, 5},
    {"LoweredUntilTheWidthFits", 384, 300, 2000, 2},
    {"NeverBelowOne", 192, 100, 100, 1},
};

class ScalingTest : public ::testing::TestWithParam<Scaling> {};

TEST_P(ScalingTest, ChoosesTheLargestFittingScale) {
    const Scaling& s = GetParam();
    EXPECT_EQ(faceScale(s.dpi, 125, 147, s.screenW, s.screenH), s.scale);
}

INSTANTIATE_TEST_SUITE_P(Placement, ScalingTest, ::testing::ValuesIn(SCALINGS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon
