// Paints compared pixel for pixel with the picture the face layout gives, and what painting does to
// the clipboard text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "reference_face.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

struct GoldenPaint {
    const char* name;
    std::function<void()> setUp;  // keys typed or state set before the paint
    std::function<reference::Picture()> expected;
};

void typed(const char* keys) {
    for (const char* key = keys; *key; ++key) handleKey(static_cast<unsigned char>(*key));
}

void cells(std::array<std::uint8_t, DISPLAY_CELLS> offsets) { calc.displayCells = offsets; }

void lamps(std::uint32_t pattern) {
    calc.showBits = 1;
    calc.bitPattern = pattern;
}

// clang-format off
const GoldenPaint GOLDEN_PAINTS[] = {
    {"StartUpShowsTheBlankDisplay", [] {}, [] { return reference::face(); }},
    {"DecimalLineWithGroups", [] { typed("12345678901="); }, [] { return reference::withLine(" 12,345,678,901"); }},
    {"NegativeDecimalLine", [] { typed("1234.5_"); }, [] { return reference::withLine("       -1,234.5"); }},
    {"HexadecimalLine", [] { typed("H ff*2="); }, [] { return reference::withLine("          0x1FE"); }},
    {"HexadecimalLineWithGroups", [] { typed("H 1234abcd"); }, [] { return reference::withLine("    0x1234,ABCD"); }},
    {"CellsHoldingROAndPlus",
     [] { cells({126, 132, 138, 0, 0, 0, 0, 0, 0, 0, 0, 0, 138, 132, 126}); },
     [] { return reference::withCells({126, 132, 138, 0, 0, 0, 0, 0, 0, 0, 0, 0, 138, 132, 126}); }},
    {"EveryGlyphInTurn",
     [] { cells({6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90}); },
     [] { return reference::withCells({6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90}); }},
    {"LastGlyphsInTurn",
     [] { cells({96, 102, 108, 114, 120, 126, 132, 138, 0, 6, 0, 6, 0, 6, 0}); },
     [] { return reference::withCells({96, 102, 108, 114, 120, 126, 132, 138, 0, 6, 0, 6, 0, 6, 0}); }},
    {"LampsForZero", [] { typed("B"); }, [] { return reference::withLamps(0); }},
    {"LampsForBits31And0", [] { lamps(0x80000001u); }, [] { return reference::withLamps(0x80000001u); }},
    {"LampsForAlternatingNibbles", [] { typed("H f0a5c3e1B"); }, [] { return reference::withLamps(0xF0A5C3E1u); }},
    // The face is copied whole on every paint: lamps painted after glyphs leave no glyph behind.
    {"LampsOverAnEarlierLine", [] { typed("H 77777777"); lamps(1); },
     [] { return reference::withLamps(1); }},
};
// clang-format on

// The colour the windows fill beside the face and use as their background is the face's own margin: every
// corner of the face, where nothing but the background is drawn.
TEST(PanelColour, IsTheFacesBackground) {
    ASSERT_EQ(loadPictures(), nullptr);
    const ShellPicture& face = picture(PictureId::Face);
    ASSERT_EQ(face.width, FACE_WIDTH);
    ASSERT_EQ(face.height, FACE_HEIGHT);
    for (const int corner : {0, FACE_WIDTH - 1, FACE_WIDTH * (FACE_HEIGHT - 1), FACE_WIDTH * FACE_HEIGHT - 1}) {
        EXPECT_EQ(face.pixels[corner] & 0xFFFFFFu, PANEL_COLOUR) << "face pixel " << corner;
    }
}

// Each icon a window hands over is decoded when asked for, and again after the window has let them go; a size
// not among them has no picture.
TEST(WindowIcons, DecodedWhenAskedAndAgainAfterTheirRelease) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const int size : WINDOW_ICON_SIZES) {
            const ShellPicture& icon = iconPicture(size);
            EXPECT_EQ(icon.width, size);
            EXPECT_EQ(icon.height, size);
            ASSERT_NE(icon.pixels, nullptr);
            EXPECT_EQ(icon.pixels[0] >> 24, 0u) << "a masked corner";
        }
        releaseIconPictures();
    }
    EXPECT_EQ(iconPicture(22).pixels, nullptr);
}

class GoldenPaintTest : public ShellTest, public ::testing::WithParamInterface<GoldenPaint> {};

TEST_P(GoldenPaintTest, MatchesTheFaceLayout) {
    // Whatever the canvas held before, the paint covers all of it.
    canvas.pixels.fill(0xABCDEF);
    GetParam().setUp();
    paintWindow(canvas);
    const reference::Picture expected = GetParam().expected();
    EXPECT_EQ(reference::difference(expected, canvas.pixels.data(), FACE_WIDTH, FACE_HEIGHT), "");
}

INSTANTIATE_TEST_SUITE_P(Paint, GoldenPaintTest, ::testing::ValuesIn(GOLDEN_PAINTS),
                         [](const auto& info) { return std::string(info.param.name); });

// What a paint changes: the whole face for the first paint, the glyph cells' row after that, whatever the
// display shows. Inside its area a paint draws what a whole paint draws; outside it, it touches nothing.
struct ChangedArea {
    const char* name;
    PaintScope scope;
    std::function<void()> setUp;
    FaceRect area;
};

constexpr FaceRect WHOLE_FACE{0, 0, FACE_WIDTH, FACE_HEIGHT};
constexpr FaceRect CELLS_ROW{6, 6, 89, 7};  // x 6 to 94, y 6 to 12

const ChangedArea CHANGED_AREAS[] = {
    {"FirstPaintOfTheBlankDisplay", PaintScope::WholeFace, [] {}, WHOLE_FACE},
    {"FirstPaintOfLamps", PaintScope::WholeFace, [] { lamps(0x80000001u); }, WHOLE_FACE},
    {"BlankDisplay", PaintScope::Display, [] {}, CELLS_ROW},
    {"FifteenCellsFromEdgeToEdge", PaintScope::Display, [] { typed("12345678901_"); }, CELLS_ROW},
    {"EveryGlyphInTurn", PaintScope::Display,
     [] {
         cells({6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90});
     },
     CELLS_ROW},
    {"LastGlyphsInTurn", PaintScope::Display,
     [] {
         cells({96, 102, 108, 114, 120, 126, 132, 138, 0, 6, 0, 6, 0, 6, 0});
     },
     CELLS_ROW},
    {"LampsOfBits31And0", PaintScope::Display, [] { lamps(0x80000001u); }, CELLS_ROW},
    {"EveryLampOn", PaintScope::Display, [] { lamps(0xFFFFFFFFu); }, CELLS_ROW},
};

class ChangedAreaTest : public ShellTest, public ::testing::WithParamInterface<ChangedArea> {};

TEST_P(ChangedAreaTest, PaintDrawsItsAreaAndNothingElse) {
    const ChangedArea& row = GetParam();
    row.setUp();
    EXPECT_EQ(paintArea(row.scope), row.area);
    const PaintPlan plan = planPaint(row.scope);
    for (int i = 0; i < plan.count; ++i) {
        const PaintStep& step = plan.steps[static_cast<std::size_t>(i)];
        EXPECT_TRUE(step.dx >= row.area.x && step.dy >= row.area.y && step.dx + step.w <= row.area.x + row.area.width &&
                    step.dy + step.h <= row.area.y + row.area.height)
            << "step " << i << " at (" << step.dx << "," << step.dy << "), " << step.w << " x " << step.h;
    }

    Canvas whole{};
    paintWindow(whole);
    constexpr std::uint32_t UNTOUCHED = 0xABCDEF;  // no colour of the face
    canvas.pixels.fill(UNTOUCHED);
    EXPECT_EQ(paintWindow(canvas, row.scope), row.area);
    int wrong = 0;
    for (int y = 0; y < FACE_HEIGHT; ++y) {
        for (int x = 0; x < FACE_WIDTH; ++x) {
            const bool inside = x >= row.area.x && x < row.area.x + row.area.width && y >= row.area.y &&
                                y < row.area.y + row.area.height;
            const std::uint32_t got = canvas.pixels[static_cast<std::size_t>(y * FACE_WIDTH + x)];
            const std::uint32_t expected =
                inside ? whole.pixels[static_cast<std::size_t>(y * FACE_WIDTH + x)] : UNTOUCHED;
            if (got != expected && wrong++ < 5) {
                ADD_FAILURE() << "(" << x << "," << y << ") " << (inside ? "inside" : "outside")
                              << " the area: " << std::hex << got << " instead of " << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paint, ChangedAreaTest, ::testing::ValuesIn(CHANGED_AREAS),
                         [](const auto& info) { return std::string(info.param.name); });

// After a whole first paint, paints of the display alone keep the face what a whole paint makes it, through
// lines of every length, the switches to the lamps and back, and the lamps changing.
TEST_F(ShellTest, PaintsOfTheDisplayKeepTheWholeFace) {
    paintWindow(canvas);
    const char* const keys[] = {"12345678901_", "B", "D", "8", "B", "H", "ffffffff", "B", "~", "<", "O", "7", "D",
                                "\x1b",         "9"};
    for (const char* burst : keys) {
        SCOPED_TRACE(burst);
        const int before = shellLog.repaints;
        typed(burst);
        ASSERT_NE(shellLog.repaints, before) << "the keys changed nothing";
        paintWindow(canvas, PaintScope::Display);
        Canvas whole{};
        paintWindow(whole);
        EXPECT_EQ(reference::difference(
                      reference::Picture{FACE_WIDTH, FACE_HEIGHT, {whole.pixels.begin(), whole.pixels.end()}},
                      canvas.pixels.data(), FACE_WIDTH, FACE_HEIGHT),
                  "");
    }
}

using PaintClipTextTest = ShellTest;

TEST_F(PaintClipTextTest, LampsWriteTheirDigitsMostSignificantFirst) {
    struct Case {
        std::uint32_t pattern;
        std::string text;
    };
    const Case cases[] = {
        {0, std::string(32, '0')},
        {0x80000001u, "1" + std::string(30, '0') + "1"},
        {0xF0000005u, "1111" + std::string(25, '0') + "101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        calc.clipText.fill('x');  // no NUL anywhere: the paint must write its own
        lamps(c.pattern);
        paintWindow(canvas);
        EXPECT_EQ(std::string(calc.clipText.data()), c.text);
    }
}

TEST_F(PaintClipTextTest, GlyphsLeaveTheClipboardText) {
    typed("12345=");
    const std::string before = calc.clipText.data();
    ASSERT_EQ(before, "12,345");
    paintWindow(canvas);
    EXPECT_EQ(std::string(calc.clipText.data()), before);
}

// The copy carries what the display shows when it is asked for, even in a burst of keys handled before the
// paint that would draw the lamps.
TEST_F(PaintClipTextTest, CopyWhileTheLampsShowCarriesTheLamps) {
    struct Burst {
        const char* keys;
        std::string copied;
    };
    const Burst bursts[] = {
        {"5Bp", std::string(29, '0') + "101"},
        {"12=BP", std::string(28, '0') + "1100"},
        {"H ffBP", std::string(24, '0') + std::string(8, '1')},
    };
    for (const Burst& burst : bursts) {
        SCOPED_TRACE(burst.keys);
        resetCalc();
        shellLog = ShellLog{};
        typed(burst.keys);
        ASSERT_FALSE(shellLog.copied.empty());
        EXPECT_EQ(shellLog.copied[0], burst.copied);
    }
}

TEST_F(PaintClipTextTest, CopiesAfterThePaintCarryTheSameLamps) {
    typeAndPaint("12=");
    typed("BP");
    paintWindow(canvas);
    typed("P");
    ASSERT_EQ(shellLog.copied.size(), 2u);
    EXPECT_EQ(shellLog.copied[0], std::string(28, '0') + "1100");
    EXPECT_EQ(shellLog.copied[1], shellLog.copied[0]);
}

// Without a clipboard nothing is copied, and the text stays as the engine and the paints left it.
TEST_F(PaintClipTextTest, WithoutAClipboardTheTextIsLeftAlone) {
    withoutClipboard();
    typeAndPaint("12=");
    typed("BP");
    EXPECT_EQ(std::string(calc.clipText.data()), "12");
    EXPECT_TRUE(shellLog.copied.empty());
}

}  // namespace
}  // namespace zifferon::testing
