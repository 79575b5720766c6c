// The four embedded pictures, probed against the face layout, the glyphs' and the lamps' shapes and the
// icon's outline: decoded pixels compared exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_reader.h"
#include "embedded_resources.h"
#include "engine.h"
#include "shell.h"

namespace zifferon {
namespace {

// Pixels are compared as whole 32-bit values with alpha in the top byte and then red, green and
// blue, so a match here also requires the decoded pixel to be fully opaque.
constexpr std::uint32_t BLACK = 0xFF000000;
constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t DARK_GREY = 0xFF636363;
constexpr std::uint32_t TAN = 0xFFE0A670;
constexpr std::uint32_t LIGHT_GREY = 0xFFBDBDBD;
constexpr std::uint32_t BLUE = 0xFF0070E0;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t INK = 0xFF66FF66;
constexpr std::uint32_t GREEN = 0xFF00FF00;
constexpr std::uint32_t YELLOW = 0xFFFFFF00;

// Pixels lie row by row from the top, so on the 125-wide face (3, 4) is element 4 * 125 + 3 = 503.
// There is no bounds check: callers must have confirmed the image's size first.
std::uint32_t pixel(const Image& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// An ASSERT needs a function returning void, so a failed decode is only recorded here and the
// image is returned regardless. Callers therefore assert the size before they read a pixel.
Image decoded(const EmbeddedFile& file) {
    Image image;
    EXPECT_TRUE(decodeBmp(file.data, file.size, image));
    return image;
}

class FaceTest : public testing::Test {
protected:
    void SetUp() override {
        face = decoded(FACE_BMP);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so with these two checks
        // no test probes coordinates outside a wrongly sized face.
        ASSERT_EQ(face.width, 125);
        ASSERT_EQ(face.height, 147);
    }
    // What a cut key corner shows: the panel, or the background (outside it or in its cut-out).
    static std::uint32_t beneath(int x, int y) {
        const bool panel = x >= 26 && x <= 98 && y >= 50 && y <= 144;
        // Only the left and top edges are tested, as the panel's own limits close the cut-out at x
        // 98 and y 144. The key in row 8, column 3 starts at (76, 132), which is in the panel's
        // rectangle but also in the cut-out, so its corner shows light grey.
        const bool cutOut = x >= 75 && y >= 129;
        return panel && !cutOut ? TAN : LIGHT_GREY;
    }
    Image face;
};

TEST_F(FaceTest, ProbesShowTheLayout) {
    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t colour;
    };
    // Edges are pinned by probes on both sides: (26, 50) is panel, while (25, 50) and (26, 49) are
    // background. Ordinary key colours are read on a key's top or bottom row, where no label pixel
    // may fall; the hex-digit probe at y 52 + 10 is the bottom row of its key.
    const Probe PROBES[] = {
        {"margin top left", 0, 0, LIGHT_GREY},
        {"margin top right", 124, 0, LIGHT_GREY},
        {"margin bottom left", 0, 146, LIGHT_GREY},
        {"margin bottom right", 124, 146, LIGHT_GREY},
        {"margin right of keys", 121, 60, LIGHT_GREY},
        {"margin below panel", 50, 145, LIGHT_GREY},
        {"between key rows", 10, 17, LIGHT_GREY},
        {"between key columns", 25, 40, LIGHT_GREY},
        {"display frame cut corner top left", 3, 3, LIGHT_GREY},
        {"display frame cut corner top right", 97, 3, LIGHT_GREY},
        {"display frame cut corner bottom left", 3, 15, LIGHT_GREY},
        {"display frame cut corner bottom right", 97, 15, LIGHT_GREY},
        {"display frame top", 4, 3, WHITE},
        {"display frame left", 3, 4, WHITE},
        {"display frame bottom", 96, 15, WHITE},
        {"display frame right", 97, 14, WHITE},
        {"display inside top left", 4, 4, BLACK},
        {"display inside middle", 50, 9, BLACK},
        {"display inside bottom right", 96, 14, BLACK},
        {"key cut corner on background (DEC)", 4, 20, LIGHT_GREY},
        {"key cut corner on background (+/-)", 96, 142, LIGHT_GREY},
        {"key cut corner on panel (D)", 28, 52, TAN},
        {"key cut corner on panel (0)", 28, 142, TAN},
        {"key beside its cut corner", 5, 20, DARK_GREY},
        {"CLR key", 110, 4, RED},
        {"function key", 14, 36, DARK_GREY},
        {"hex-digit key", 38, 52 + 10, DARK_GREY},
        {"digit key", 38, 84, WHITE},
        {"sign key", 110, 52, BLACK},
        {"panel top left", 26, 50, TAN},
        {"panel top right", 98, 50, TAN},
        {"panel bottom left", 26, 144, TAN},
        {"panel left of cut-out", 74, 144, TAN},
        {"panel above cut-out", 98, 128, TAN},
        {"left of panel", 25, 50, LIGHT_GREY},
        {"above panel", 26, 49, LIGHT_GREY},
        {"right of panel", 99, 80, LIGHT_GREY},
        {"cut-out top left", 75, 129, LIGHT_GREY},
        {"cut-out bottom right", 98, 144, LIGHT_GREY},
        {"= key cut corner", 100, 116, LIGHT_GREY},
        {"= key where two keys would part", 101, 129, BLACK},
        {"= key upper bar", 108, 127, WHITE},
        {"= key upper bar end", 112, 127, WHITE},
        {"= key lower bar", 110, 131, WHITE},
        {"= key left of bar", 107, 127, BLACK},
        {"= key right of bar", 113, 131, BLACK},
        {"= key between bars", 110, 129, BLACK},
        {"mark left of DEC", 2, 25, BLUE},
        {"mark left of DEC, inner column", 3, 25, BLUE},
        {"mark DEC/HEX", 26, 25, BLUE},
        {"mark HEX/OCT", 49, 22, BLUE},
        {"mark OCT/BIN", 75, 28, BLUE},
        {"mark right of BIN", 98, 25, BLUE},
        {"mark top end, still one column", 26, 21, BLUE},
        {"mark bottom end, still one column", 97, 29, BLUE},
        {"above marks", 26, 20, LIGHT_GREY},
        {"below marks", 26, 30, LIGHT_GREY},
        {"left of marks", 1, 25, LIGHT_GREY},
        {"right of marks", 99, 25, LIGHT_GREY},
    };
    for (const Probe& p : PROBES) {
        SCOPED_TRACE(p.what);
        // A non-fatal check lets one run report each wrong probe, named by the trace.
        EXPECT_EQ(pixel(face, p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
    }
}

// The end rows of each mark are exactly one pixel narrower than its middle rows.
TEST_F(FaceTest, MarkEndsAreOnePixelNarrower) {
    // Both tables hold inclusive columns, giving the marks middle widths of 2, 3, 3, 3 and 2
    // pixels. The outer two are narrower than those between keys.
    const int LEFT[] = {2, 25, 49, 73, 97};
    const int RIGHT[] = {3, 27, 51, 75, 98};
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(LEFT[m]);
        // Counts blue pixels between the mark's own two edges, each comparison adding 0 or 1. It
        // fixes how many are missing from an end row, not on which side.
        auto width = [&](int y) {
            int n = 0;
            for (int x = LEFT[m]; x <= RIGHT[m]; ++x) n += pixel(face, x, y) == BLUE;
            return n;
        };
        // For the second mark, columns 25 to 27, this asks for 3 blue pixels on rows 22 to 28, and
        // the two checks below ask for 2 on rows 21 and 29.
        for (int y = 22; y <= 28; ++y) EXPECT_EQ(width(y), RIGHT[m] - LEFT[m] + 1) << y;
        EXPECT_EQ(width(21), RIGHT[m] - LEFT[m]);
        EXPECT_EQ(width(29), RIGHT[m] - LEFT[m]);
    }
}

TEST_F(FaceTest, DisplayWindowIsBlackInsideItsFrame) {
    for (int y = 3; y <= 15; ++y)
        for (int x = 3; x <= 97; ++x) {
            // A corner pixel satisfies the frame condition too, so the choice of the expected
            // colour has to ask for the corner first; otherwise (3, 3) would be expected white.
            const bool corner = (x == 3 || x == 97) && (y == 3 || y == 15);
            const bool frame = x == 3 || x == 97 || y == 3 || y == 15;
            const std::uint32_t expected = corner ? LIGHT_GREY : frame ? WHITE : BLACK;
            // The window has 95 x 13 pixels, so the first mismatch ends the test rather than
            // flooding the log.
            ASSERT_EQ(pixel(face, x, y), expected) << "at (" << x << ", " << y << ")";
        }
}

TEST_F(FaceTest, EqualsKeyIsBlackWithTwoBars) {
    // The key fills column 4 over rows 7 and 8 of the key grid, including the gap between them:
    // its top is 16 * 7 + 4 = 116 and its bottom 16 * 8 + 14 = 142.
    for (int y = 116; y <= 142; ++y)
        for (int x = 100; x <= 120; ++x) {
            const bool corner = (x == 100 || x == 120) && (y == 116 || y == 142);
            // The bars are five pixels wide around the key's centre column 110 and lie two rows
            // above and below its centre row 129.
            const bool bar = (y == 127 || y == 131) && x >= 108 && x <= 112;
            const std::uint32_t expected = corner ? LIGHT_GREY : bar ? WHITE : BLACK;
            ASSERT_EQ(pixel(face, x, y), expected) << "at (" << x << ", " << y << ")";
        }
}

struct KeyColours {
    const char* label;
    std::uint32_t key, ink;  // key 0: no ordinary key in this cell
};

constexpr KeyColours NO_KEY = {"", 0, 0};
#define GREY(label) \
    { label, DARK_GREY, WHITE }
#define DIGIT(label) \
    { label, WHITE, BLACK }
#define SIGN(label) \
    { label, BLACK, WHITE }
// Indexed by row and then column of the key grid. The colours decide what the tests expect; the
// label text only names the key in failure messages.
constexpr KeyColours KEYS[9][5] = {
    {NO_KEY, NO_KEY, NO_KEY, NO_KEY, {"CLR", RED, WHITE}},
    {GREY("DEC"), GREY("HEX"), GREY("OCT"), GREY("BIN"), GREY("DEL")},
    {GREY("STO"), GREY("RCL"), GREY("SUM"), GREY("<<"), GREY(">>")},
    {GREY("SHF"), GREY("D"), GREY("E"), GREY("F"), SIGN("÷")},
    {GREY("INV"), GREY("A"), GREY("B"), GREY("C"), SIGN("×")},
    {GREY("OR"), DIGIT("7"), DIGIT("8"), DIGIT("9"), SIGN("−")},
    {GREY("AND"), DIGIT("4"), DIGIT("5"), DIGIT("6"), SIGN("+")},
    {GREY("XOR"), DIGIT("1"), DIGIT("2"), DIGIT("3"), NO_KEY},
    {GREY("CE"), DIGIT("0"), DIGIT("."), DIGIT("+/−"), NO_KEY},
};
#undef GREY
#undef DIGIT
#undef SIGN

// A key's label as seven rows of '#' (label colour) and '.' (key colour), over the key's 21 columns.
std::vector<std::string> labelRows(const Image& face, int row, int column) {
    std::vector<std::string> rows;
    // For DEC, in row 1 and column 0, this reads y 22 to 28 and x 4 to 24. Whatever is not ink
    // becomes '.', so labels on keys of different colours, such as the red CLR and the grey C, can
    // be compared by shape alone.
    for (int y = 16 * row + 6; y <= 16 * row + 12; ++y) {
        std::string line;
        for (int x = 24 * column + 4; x <= 24 * column + 24; ++x)
            line += pixel(face, x, y) == KEYS[row][column].ink ? '#' : '.';
        rows.push_back(line);
    }
    return rows;
}

// Every key is its colour with cut corners, its label in the label colour on rows 16r+6 to 16r+12,
// centred to within a pixel and with at least two pixels of key colour on either side.
TEST_F(FaceTest, KeysCarryCentredLabels) {
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 5; ++column) {
            const KeyColours& k = KEYS[row][column];
            // Six cells are skipped, which leaves 39 keys to check.
            if (k.key == 0) continue;
            SCOPED_TRACE(k.label);
            // Keys are 21 x 11 pixels on a grid of 24 x 16, and all four limits are inclusive. Row
            // 8, column 3 gives x 76 to 96 and y 132 to 142.
            const int left = 24 * column + 4, right = left + 20, top = 16 * row + 4, bottom = top + 10;
            // Both start just outside the key on the wrong side, so the first ink pixel replaces
            // them and a key without ink leaves inkLeft greater than inkRight.
            int inkLeft = right + 1, inkRight = left - 1;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const std::uint32_t p = pixel(face, x, y);
                    // Corners come before the colour tests because they belong to whatever lies
                    // under the key: tan for D at (28, 52), light grey for the key at (76, 132).
                    if ((x == left || x == right) && (y == top || y == bottom)) {
                        EXPECT_EQ(p, beneath(x, y)) << "corner (" << x << ", " << y << ")";
                    } else if (p == k.ink) {
                        // This leaves two rows of plain key colour above the label and two below
                        // it.
                        EXPECT_TRUE(y >= top + 2 && y <= top + 8) << "label pixel (" << x << ", " << y << ")";
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    } else {
                        EXPECT_EQ(p, k.key) << "at (" << x << ", " << y << ")";
                    }
                }
            // Without this stop a blank key would pass as perfectly centred: the starting values
            // give a margin of 21 on both sides.
            ASSERT_LE(inkLeft, inkRight) << "no label";
            const int marginLeft = inkLeft - left, marginRight = right - inkRight;
            // A difference of one has to be allowed, since a label of even width cannot be centred
            // in 21 columns: one 16 wide leaves 5, split 2 and 3.
            EXPECT_LE(std::abs(marginLeft - marginRight), 1) << marginLeft << " / " << marginRight;
            EXPECT_GE(std::min(marginLeft, marginRight), 2);
        }
}

// The hex-digit keys show one letter each; that same picture must appear in every label that spells it,
// set off by key colour on both sides.
TEST_F(FaceTest, LettersLookTheSameOnEveryKey) {
    struct Letter {
        int row, column;
        std::vector<std::array<int, 2>> spelledOn;  // (row, column) of labels containing the letter
    };
    const Letter LETTERS[] = {
        {3, 1, {{1, 0}, {1, 4}, {6, 0}}},                  // D: DEC DEL AND
        {3, 2, {{1, 0}, {1, 1}, {1, 4}, {8, 0}}},          // E: DEC HEX DEL CE
        {3, 3, {{3, 0}}},                                  // F: SHF
        {4, 1, {{6, 0}}},                                  // A: AND
        {4, 2, {{1, 3}}},                                  // B: BIN
        {4, 3, {{0, 4}, {1, 0}, {1, 2}, {2, 1}, {8, 0}}},  // C: CLR DEC OCT RCL CE
    };
    for (const Letter& letter : LETTERS) {
        SCOPED_TRACE(KEYS[letter.row][letter.column].label);
        const std::vector<std::string> alone = labelRows(face, letter.row, letter.column);
        // These limits are reversed, so a letter key without ink fails the ASSERT_LE below instead
        // of yielding a meaningless width.
        std::size_t first = 21, last = 0;
        for (const std::string& r : alone) {
            // In a row without ink rfind returns npos, the largest size_t, which would win the max
            // and ruin the right edge.
            if (r.find('#') == std::string::npos) continue;
            first = std::min(first, r.find('#'));
            last = std::max(last, r.rfind('#'));
        }
        ASSERT_LE(first, last);
        const std::size_t width = last - first + 1;
        for (const auto& [row, column] : letter.spelledOn) {
            SCOPED_TRACE(KEYS[row][column].label);
            const std::vector<std::string> word = labelRows(face, row, column);
            bool found = false;
            // The range keeps one column free on each side, so at - 1 and at + width stay inside
            // the 21-character row. A letter 5 wide is tried at columns 1 to 15.
            for (std::size_t at = 1; at + width < 21 && !found; ++at) {
                // Each position counts as a match until one of its seven rows disagrees. Rows are
                // compared with the same row of the lone letter, so the letter must also sit at
                // the same height, and the '.' on either side keeps it from matching part of a
                // wider shape.
                found = true;
                for (std::size_t y = 0; y < 7 && found; ++y)
                    found = word[y].substr(at, width) == alone[y].substr(first, width) && word[y][at - 1] == '.' &&
                            word[y][at + width] == '.';
            }
            EXPECT_TRUE(found);
        }
    }
}

class GlyphStripTest : public testing::Test {
protected:
    void SetUp() override {
        strip = decoded(GLYPHS_BMP);
        ASSERT_EQ(strip.width, 145);
        ASSERT_EQ(strip.height, 7);
        // GLYPH_CHARS is measured as an array, less its terminating null. Its 24 glyphs at 6
        // columns each take 144, and one closing column makes up the strip's 145.
        ASSERT_EQ(sizeof GLYPH_CHARS - 1, 24u);
    }
    // Glyph k starts at column 6k: five columns of picture, then one of spacing.
    bool ink(int k, int x, int y) const { return pixel(strip, 6 * k + x, y) == INK; }
    // The position in GLYPH_CHARS is also the glyph's place in the strip. A character that is not
    // in it gives -1, which is no valid index for ink().
    int glyphOf(char c) const { return static_cast<int>(std::string_view(GLYPH_CHARS).find(c)); }
    std::vector<std::string> rows(char c) const {
        std::vector<std::string> r(7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) r[static_cast<std::size_t>(y)] += ink(glyphOf(c), x, y) ? '#' : '.';
        return r;
    }
    Image strip;
};

TEST_F(GlyphStripTest, InkOnlyInsideEachGlyphsFiveColumns) {
    for (int x = 0; x < 145; ++x)
        for (int y = 0; y < 7; ++y) {
            const std::uint32_t p = pixel(strip, x, y);
            ASSERT_TRUE(p == BLACK || p == INK) << std::hex << p;
            // Column 144 needs its own condition: 144 % 6 is 0, so the remainder alone would take
            // it for the first column of another glyph.
            if (x % 6 == 5 || x == 144) {
                EXPECT_EQ(p, BLACK) << "spacing column " << x << " row " << y;
            }
        }
}

// Which rows a glyph's ink spans, as each glyph is drawn; looked up through the engine's
// GLYPH_CHARS, so a strip in another order than the engine's fails here.
TEST_F(GlyphStripTest, GlyphsSitOnTheirRows) {
    struct Rows {
        char c;
        int first, last;  // first < 0: blank
    };
    const Rows ROWS[] = {
        {' ', -1, -1}, {'0', 0, 6}, {'1', 0, 6}, {'2', 0, 6}, {'3', 0, 6}, {'4', 0, 6}, {'5', 0, 6}, {'6', 0, 6},
        {'7', 0, 6},   {'8', 0, 6}, {'9', 0, 6}, {'A', 2, 6}, {'B', 0, 6}, {'C', 2, 6}, {'D', 0, 6}, {'E', 2, 6},
        {'F', 0, 6},   {'-', 3, 3}, {'x', 2, 6}, {',', 4, 6}, {'.', 4, 6}, {'r', 2, 6}, {'o', 2, 6}, {'+', 1, 5},
    };
    ASSERT_EQ(std::size(ROWS), 24u);
    for (const Rows& r : ROWS) {
        SCOPED_TRACE(std::string(1, r.c));
        const int k = glyphOf(r.c);
        ASSERT_GE(k, 0);
        int first = -1, last = -1;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                if (ink(k, x, y)) {
                    if (first < 0) first = y;
                    last = y;
                }
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
}

TEST_F(GlyphStripTest, SignsHaveTheirShapes) {
    EXPECT_EQ(rows('-')[3], "#####");
    const std::vector<std::string> plus = rows('+');
    EXPECT_EQ(plus[3], "#####");
    for (int y = 1; y <= 5; ++y) EXPECT_EQ(plus[static_cast<std::size_t>(y)][2], '#') << y;
    const std::vector<std::string> point = rows('.');
    // The point is a small cross whose column may vary. Three marks in five columns can start only
    // at 0 to 2, so the lengths computed below cannot wrap; starting at 1, the rows must read
    // "..#..", ".###." and "..#..".
    const std::size_t middle = point[5].find("###");
    // This must be fatal, because npos would turn those lengths into nonsense.
    ASSERT_NE(middle, std::string::npos);
    EXPECT_EQ(point[5], std::string(middle, '.') + "###" + std::string(2 - middle, '.'));
    EXPECT_EQ(point[4], std::string(middle + 1, '.') + "#" + std::string(3 - middle, '.'));
    EXPECT_EQ(point[6], point[4]);
    EXPECT_EQ(rows('0')[3][2], '#') << "the zero's diagonal crosses its middle";
}

TEST_F(GlyphStripTest, NoTwoGlyphsAlike) {
    std::set<std::vector<std::string>> seen;
    // The set refuses a picture it already holds, so second turns false at the later of two equal
    // glyphs. The string_view ends before the terminating null, which has no glyph to look up.
    for (const char c : std::string_view(GLYPH_CHARS)) EXPECT_TRUE(seen.insert(rows(c)).second) << c;
}

TEST(LampsTest, OffAndOnColumns) {
    const Image lamps = decoded(LAMPS_BMP);
    ASSERT_EQ(lamps.width, 2);
    ASSERT_EQ(lamps.height, 7);
    // Listed from the top row down; column 0 of the picture is the unlit lamp and column 1 the lit
    // one.
    const std::uint32_t OFF[7] = {BLACK, BLACK, BLACK, BLACK, GREEN, GREEN, GREEN};
    const std::uint32_t ON[7] = {YELLOW, YELLOW, YELLOW, YELLOW, YELLOW, BLACK, BLACK};
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(pixel(lamps, 0, y), OFF[y]) << "off lamp row " << y;
        EXPECT_EQ(pixel(lamps, 1, y), ON[y]) << "on lamp row " << y;
    }
}

// The calculator's body is x 5-25, y 2-28 (corners cut); its shadow reaches x 27 and y 30.
TEST(IconTest, TransparentOutsideTheCalculator) {
    Image icon;
    ASSERT_TRUE(decodeIco(ICON_ICO.data, ICON_ICO.size, icon, 32));
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    constexpr std::uint32_t NAVY = 0xFF000080, DARK_GREEN = 0xFF008000, SILVER = 0xFFC0C0C0, DARK_RED = 0xFF800000,
                            SHADOW = 0xFF0000FF;
    const std::set<std::uint32_t> BODY_COLOURS = {NAVY, WHITE, DARK_GREEN, SILVER, DARK_RED};
    std::set<std::uint32_t> bodySeen;
    int shadowDots = 0, shadowGaps = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t p = pixel(icon, x, y);
            const bool body = x >= 5 && x <= 25 && y >= 2 && y <= 28 && !((x == 5 || x == 25) && (y == 2 || y == 28));
            // The shadow is the body's rectangle moved two pixels right and down, of which only
            // the two columns right of the body and the two rows below it count. The body's cut
            // corner at (25, 28) lies inside the moved rectangle but is in neither, so it must be
            // clear.
            const bool shadow = !body && x >= 7 && x <= 27 && y >= 4 && y <= 30 && (x >= 26 || y >= 29);
            if (body) {
                EXPECT_TRUE(BODY_COLOURS.count(p)) << std::hex << p << " at (" << std::dec << x << ", " << y << ")";
                bodySeen.insert(p);
                if (x == 5 || x == 25 || y == 2 || y == 28) {
                    EXPECT_EQ(p, NAVY) << "edge (" << x << ", " << y << ")";
                }
            } else if (shadow) {
                // A gap in the shadow is judged by its alpha alone; the colour bits of a
                // transparent pixel do not matter.
                EXPECT_TRUE(p == SHADOW || p >> 24 == 0) << "shadow (" << x << ", " << y << ")";
                (p == SHADOW ? shadowDots : shadowGaps)++;
            } else {
                EXPECT_EQ(p >> 24, 0u) << "opaque at (" << x << ", " << y << ")";
            }
        }
    // The loop rejects foreign colours, and this equality also demands that each of the five
    // appears somewhere in the body.
    EXPECT_EQ(bodySeen, BODY_COLOURS);
    // The shadow area has 92 pixels: 2 x 27 at the right and 19 x 2 below. Asking for more than 20
    // dots and more than 20 gaps rules out a solid or missing shadow without fixing the pattern.
    EXPECT_GT(shadowDots, 20);
    EXPECT_GT(shadowGaps, 20) << "the shadow is dotted";
}

// Every size shows the same calculator in the same colours, clear at its corners, with a dotted shadow;
// 64, 128 and 256 are the 32 x 32 picture, each of its pixels a square.
TEST(IconTest, EverySizeIsTheCalculator) {
    constexpr std::uint32_t NAVY = 0xFF000080, DARK_GREEN = 0xFF008000, SILVER = 0xFFC0C0C0, DARK_RED = 0xFF800000,
                            SHADOW = 0xFF0000FF;
    const std::set<std::uint32_t> COLOURS = {NAVY, WHITE, DARK_GREEN, SILVER, DARK_RED, SHADOW};
    Image icon32;
    ASSERT_TRUE(decodeIco(ICON_ICO.data, ICON_ICO.size, icon32, 32));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        Image icon;
        ASSERT_TRUE(decodeIco(ICON_ICO.data, ICON_ICO.size, icon, size));
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        std::set<std::uint32_t> seen;
        int clear = 0;
        for (const std::uint32_t p : icon.pixels) {
            if (p >> 24 == 0) {
                ++clear;
            } else {
                EXPECT_TRUE(COLOURS.count(p)) << std::hex << p;
                seen.insert(p);
            }
        }
        EXPECT_EQ(seen, COLOURS);
        EXPECT_GT(clear, size * size / 8);
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
            EXPECT_EQ(pixel(icon, x, y) >> 24, 0u) << "corner " << x << ", " << y;
        }
        if (size % 32 == 0) {
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    ASSERT_EQ(pixel(icon, x, y), pixel(icon32, x * 32 / size, y * 32 / size)) << x << ", " << y;
        }
    }
}

// The window's copy of the icon file holds the sizes a window hands over, each exactly the file's image, and
// nothing else.
TEST(IconTest, WindowIconsAreTheFilesAtTheWindowSizes) {
    ASSERT_GE(WINDOW_ICONS_ICO.size, 6u);
    EXPECT_EQ(WINDOW_ICONS_ICO.data[4] | WINDOW_ICONS_ICO.data[5] << 8, static_cast<int>(WINDOW_ICON_SIZES.size()));
    for (const int size : WINDOW_ICON_SIZES) {
        SCOPED_TRACE(size);
        Image window, file;
        ASSERT_TRUE(decodeIco(WINDOW_ICONS_ICO.data, WINDOW_ICONS_ICO.size, window, size));
        ASSERT_TRUE(decodeIco(ICON_ICO.data, ICON_ICO.size, file, size));
        EXPECT_EQ(window.width, size);
        EXPECT_EQ(window.height, size);
        EXPECT_EQ(window.pixels, file.pixels);
    }
}

}  // namespace
}  // namespace zifferon
