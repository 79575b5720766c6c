// Centring on screens larger, equal and smaller than the window, the monitor and work area it is centred
// in, and the scale chosen from the dpi.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "shell.h"

namespace zifferon {
namespace {

// Three pure placement calculations are checked from tables, with no window system involved: the
// corner that centres a window, the part of the desktop to centre it in, and the whole-number
// scale of the face. Each table feeds a parameterised suite that turns one row into one named
// test, so a new case needs only a new row. A plain test then centres windows in areas whose
// corner is not the origin. The tests share only constants, so they can run in any order.
struct Centring {
    const char* name;
    int w, h, screenW, screenH;
    bool moved;
    int x, y;
};

// Half the difference is cut towards zero on each axis: (1024 - 127) / 2 gives 448. One pixel too
// narrow gives -1 / 2 = 0 and still moves the window. Two pixels give -1, and one negative axis
// leaves both unmoved.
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
    // The casts narrow silently, so sizes in the rows must not exceed 32767.
    const WindowPosition position =
        centreWindow(static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h),
                     static_cast<std::int16_t>(c.screenW), static_cast<std::int16_t>(c.screenH));
    EXPECT_EQ(position.moved, c.moved);
    EXPECT_EQ(position.x, c.x);
    EXPECT_EQ(position.y, c.y);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the suite, hence row names without spaces.
INSTANTIATE_TEST_SUITE_P(Placement, CentringTest, ::testing::ValuesIn(CENTRINGS),
                         [](const auto& info) { return std::string(info.param.name); });

struct Area {
    const char* name;
    std::vector<ScreenArea> monitors;
    int primary;
    std::vector<ScreenArea> heads;
    std::optional<ScreenArea> workArea;
    ScreenArea expected;
};

// Side by side, the two fill the 3840 by 1080 screen that every area row is tested with.
const ScreenArea LEFT{0, 0, 1920, 1080}, RIGHT{1920, 0, 1920, 1080};

const Area AREAS[] = {
    {"NoMonitorsIsTheScreen", {}, -1, {}, std::nullopt, {0, 0, 3840, 1080}},
    {"RandrPrimary", {LEFT, RIGHT}, 1, {LEFT, RIGHT}, std::nullopt, RIGHT},
    {"RandrWithoutPrimaryIsItsFirst", {RIGHT, LEFT}, -1, {}, std::nullopt, RIGHT},
    {"RandrPrimaryOutOfRangeIsItsFirst", {LEFT, RIGHT}, 5, {}, std::nullopt, LEFT},
    {"RandrBeforeXinerama", {RIGHT}, 0, {LEFT, RIGHT}, std::nullopt, RIGHT},
    {"XineramaFirstHeadWithoutRandr", {}, -1, {RIGHT, LEFT}, std::nullopt, RIGHT},
    {"MonitorsOfNoSizeAreSkipped", {{0, 0, 0, 0}, RIGHT}, 0, {}, std::nullopt, RIGHT},
    {"HeadsOfNoSizeAreNoHeads", {}, -1, {{5, 5, 0, 1080}}, std::nullopt, {0, 0, 3840, 1080}},
    {"WorkAreaCutsThePrimary", {LEFT, RIGHT}, 0, {}, ScreenArea{0, 30, 3840, 1050}, {0, 30, 1920, 1050}},
    {"WorkAreaOverTheRightOnly", {LEFT, RIGHT}, 1, {}, ScreenArea{40, 0, 3800, 1040}, {1920, 0, 1920, 1040}},
    {"WorkAreaMissingTheMonitorIsLeftOut", {LEFT, RIGHT}, 0, {}, ScreenArea{1920, 0, 1920, 1080}, LEFT},
    {"WorkAreaOnTheWholeScreen", {}, -1, {}, ScreenArea{0, 24, 3840, 1056}, {0, 24, 3840, 1056}},
    // Numbers a hostile or broken desktop gives, as the 32-bit values the server hands over: none of them may
    // overflow, and none may put the window off the screen.
    {"WorkAreaPastAnyScreen", {LEFT}, 0, {}, ScreenArea{2000000000, 0, 2000000000, 100}, LEFT},
    {"WorkAreaOfLargestNumbers", {LEFT}, 0, {}, ScreenArea{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, LEFT},
    {"WorkAreaOfNegativeSizes", {LEFT}, 0, {}, ScreenArea{INT32_MIN, INT32_MIN, -1, -1}, LEFT},
    {"PrimaryOffTheScreenGivesTheNextMonitor", {{30000, 30000, 3000, 3000}, RIGHT}, 0, {}, std::nullopt, RIGHT},
    {"MonitorsOffTheScreenGiveTheScreen",
     {{32000, 0, 3000, 1080}, {-5000, 0, 3000, 1080}},
     0,
     {},
     std::nullopt,
     {0, 0, 3840, 1080}},
    {"MonitorOfLargestNumbersIsOffTheScreen",
     {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
     0,
     {},
     std::nullopt,
     {0, 0, 3840, 1080}},
    {"MonitorPartlyOffTheScreenIsCutToIt", {{3000, 500, 3000, 3000}}, 0, {}, std::nullopt, {3000, 500, 840, 580}},
    {"HeadOffTheScreenGivesTheNextHead", {}, -1, {{4000, 0, 1920, 1080}, LEFT}, std::nullopt, LEFT},
};

class AreaTest : public ::testing::TestWithParam<Area> {};

TEST_P(AreaTest, ChoosesThePrimaryMonitorInTheWorkArea) {
    const Area& a = GetParam();
    MonitorLayout layout;
    layout.monitors = a.monitors;
    layout.primary = a.primary;
    layout.heads = a.heads;
    // The layout holds only a pointer, here into the row itself, which outlives the call; null
    // stands for no work area.
    layout.workArea = a.workArea ? &*a.workArea : nullptr;
    layout.screenWidth = 3840;
    layout.screenHeight = 1080;
    const ScreenArea area = placementArea(layout);
    EXPECT_EQ(area.x, a.expected.x);
    EXPECT_EQ(area.y, a.expected.y);
    EXPECT_EQ(area.width, a.expected.width);
    EXPECT_EQ(area.height, a.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Placement, AreaTest, ::testing::ValuesIn(AREAS),
                         [](const auto& info) { return std::string(info.param.name); });

// The centring rule on an area: the same offsets, moved by its corner; not moved when it does not fit.
TEST(CentreInAreaTest, MovesByTheAreasCorner) {
    const WindowPosition right = centreWindowIn(127, 168, RIGHT);
    EXPECT_TRUE(right.moved);
    EXPECT_EQ(right.x, 1920 + (1920 - 127) / 2);
    EXPECT_EQ(right.y, (1080 - 168) / 2);
    const WindowPosition below = centreWindowIn(127, 168, {100, 30, 1024, 738});
    EXPECT_EQ(below.x, 100 + 448);
    EXPECT_EQ(below.y, 30 + 285);
    const WindowPosition onePixelNarrower = centreWindowIn(127, 168, {1920, 0, 126, 1080});
    EXPECT_TRUE(onePixelNarrower.moved);
    EXPECT_EQ(onePixelNarrower.x, 1920);
    // The difference of -2 halves to -1, so the result is 0, 0 without the area's corner added. A
    // caller must look at moved before using x and y.
    const WindowPosition tooSmall = centreWindowIn(127, 168, {1920, 0, 125, 1080});
    EXPECT_FALSE(tooSmall.moved);
    EXPECT_EQ(tooSmall.x, 0) << "stays where it was created";
    EXPECT_EQ(tooSmall.y, 0);
}

// However large the area's corner and size, the position stays within the 16 bits X gives it.
TEST(CentreInAreaTest, NeverPastSixteenBits) {
    const WindowPosition far = centreWindowIn(127, 168, {32000, 32000, 3000, 3000});
    EXPECT_TRUE(far.moved);
    EXPECT_EQ(far.x, INT16_MAX);
    EXPECT_EQ(far.y, INT16_MAX);
    const WindowPosition wide = centreWindowIn(127, 168, {0, 0, INT32_MAX, 1080});
    EXPECT_TRUE(wide.moved);
    EXPECT_EQ(wide.x, (INT16_MAX - 127) / 2) << "an area wider than 16 bits counts as 32767 wide";
}

struct Scaling {
    const char* name;
    int dpi, screenW, screenH, scale;
};

// The dpi over 96, rounded to nearest, is the starting scale: 143 gives 1 and 144 gives 2. It then
// drops until the face fits both ways: 576 starts at 6, but 6 * 147 = 882 exceeds 768, while 5 *
// 147 = 735 fits. The result stays at least 1 even where the face does not fit.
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

// Largest means up to what the dpi asks for: at 192 dpi a 3840 by 2160 screen has room for far
// more than 2, yet gets 2.
TEST_P(ScalingTest, ChoosesTheLargestFittingScale) {
    const Scaling& s = GetParam();
    EXPECT_EQ(faceScale(s.dpi, 125, 147, s.screenW, s.screenH), s.scale);
}

INSTANTIATE_TEST_SUITE_P(Placement, ScalingTest, ::testing::ValuesIn(SCALINGS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon
