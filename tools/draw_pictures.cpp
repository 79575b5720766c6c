// Draws Zifferon's four pictures (face, glyph strip, bit lamps, icon) from the layout and the character
// pictures below and writes them as face.bmp, glyphs.bmp, lamps.bmp and zifferon.ico into the directory
// named on the command line. The files in resources/ are exactly what it writes; it reads nothing.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "character_pictures.h"
#include "picture_files.h"

namespace zifferon::tools {
namespace {

enum FaceColour : std::uint8_t { BLACK, RED, DARK_GREY, TAN, LIGHT_GREY, BLUE, WHITE };

const std::vector<Rgb> FACE_PALETTE = {
    {0, 0, 0}, {255, 0, 0}, {99, 99, 99}, {224, 166, 112}, {189, 189, 189}, {0, 112, 224}, {255, 255, 255},
};

constexpr int FACE_WIDTH = 125;
constexpr int FACE_HEIGHT = 147;
constexpr int KEY_WIDTH = 21;
constexpr int KEY_HEIGHT = 11;
constexpr int LABEL_TOP = 2;  // label rows start two rows into the key: 16r+6 to 16r+12

struct KeyFace {
    std::string_view label;  // empty: the cell is not an ordinary key (display window, the tall = key)
    FaceColour key;
    FaceColour ink;
};

constexpr KeyFace NONE = {"", LIGHT_GREY, LIGHT_GREY};

// The face as the user sees it, row by row.
// clang-format off
constexpr KeyFace KEYS[9][5] = {
    {NONE, NONE, NONE, NONE, {"CLR", RED, WHITE}},
    {{"DEC", DARK_GREY, WHITE}, {"HEX", DARK_GREY, WHITE}, {"OCT", DARK_GREY, WHITE}, {"BIN", DARK_GREY, WHITE}, {"DEL", DARK_GREY, WHITE}},
    {{"STO", DARK_GREY, WHITE}, {"RCL", DARK_GREY, WHITE}, {"SUM", DARK_GREY, WHITE}, {"<<", DARK_GREY, WHITE}, {">>", DARK_GREY, WHITE}},
    {{"SHF", DARK_GREY, WHITE}, {"D", DARK_GREY, WHITE}, {"E", DARK_GREY, WHITE}, {"F", DARK_GREY, WHITE}, {"÷", BLACK, WHITE}},
    {{"INV", DARK_GREY, WHITE}, {"A", DARK_GREY, WHITE}, {"B", DARK_GREY, WHITE}, {"C", DARK_GREY, WHITE}, {"×", BLACK, WHITE}},
    {{"OR", DARK_GREY, WHITE}, {"7", WHITE, BLACK}, {"8", WHITE, BLACK}, {"9", WHITE, BLACK}, {"−", BLACK, WHITE}},
    {{"AND", DARK_GREY, WHITE}, {"4", WHITE, BLACK}, {"5", WHITE, BLACK}, {"6", WHITE, BLACK}, {"+", BLACK, WHITE}},
    {{"XOR", DARK_GREY, WHITE}, {"1", WHITE, BLACK}, {"2", WHITE, BLACK}, {"3", WHITE, BLACK}, NONE},
    {{"CE", DARK_GREY, WHITE}, {"0", WHITE, BLACK}, {".", WHITE, BLACK}, {"+/−", WHITE, BLACK}, NONE},
};
// clang-format on

int keyLeft(int column) { return 24 * column + 4; }
int keyTop(int row) { return 16 * row + 4; }

void fill(Canvas& c, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) c.at(x, y) = colour;
}

// Keys and the display window leave their corner pixels to whatever lies beneath (background or panel).
void fillCutCorners(Canvas& c, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if ((x != x0 && x != x1) || (y != y0 && y != y1)) c.at(x, y) = colour;
}

// Length in bytes of the UTF-8 character that starts text.
std::size_t characterLength(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

const CharacterPicture& labelPicture(std::string_view character) {
    for (const CharacterPicture& p : LABEL_PICTURES)
        if (p.character == character) return p;
    std::fprintf(stderr, "draw_pictures: no label picture for '%.*s'\n", static_cast<int>(character.size()),
                 character.data());
    std::exit(1);
}

std::vector<const CharacterPicture*> labelPictures(std::string_view label) {
    std::vector<const CharacterPicture*> pictures;
    while (!label.empty()) {
        const std::size_t n = characterLength(label);
        pictures.push_back(&labelPicture(label.substr(0, n)));
        label.remove_prefix(n);
    }
    return pictures;
}

void drawPicture(Canvas& c, const CharacterPicture& p, int left, int top, std::uint8_t ink) {
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < static_cast<int>(p.rows[static_cast<std::size_t>(y)].size()); ++x)
            if (p.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') c.at(left + x, top + y) = ink;
}

// One-pixel spacing between letters; an odd spare pixel goes to the right of the label.
void drawLabel(Canvas& c, int row, int column, const KeyFace& key) {
    const std::vector<const CharacterPicture*> pictures = labelPictures(key.label);
    int width = -1;
    for (const CharacterPicture* p : pictures) width += static_cast<int>(p->rows[0].size()) + 1;
    if (width > KEY_WIDTH - 4) {
        std::fprintf(stderr, "draw_pictures: label '%.*s' is too wide\n", static_cast<int>(key.label.size()),
                     key.label.data());
        std::exit(1);
    }
    int x = keyLeft(column) + (KEY_WIDTH - width) / 2;
    for (const CharacterPicture* p : pictures) {
        drawPicture(c, *p, x, keyTop(row) + LABEL_TOP, key.ink);
        x += static_cast<int>(p->rows[0].size()) + 1;
    }
}

// The blue marks bracket the four base keys; their end rows lose the pixel facing away from the middle
// mark (x 50), so the group looks rounded at its ends. The middle mark loses its right pixel.
void drawBaseMarks(Canvas& c) {
    struct Mark {
        int left, right, trimmed;
    };
    constexpr Mark MARKS[] = {{2, 3, 2}, {25, 27, 25}, {49, 51, 51}, {73, 75, 75}, {97, 98, 98}};
    for (const Mark& m : MARKS) {
        fill(c, m.left, 21, m.right, 29, BLUE);
        c.at(m.trimmed, 21) = LIGHT_GREY;
        c.at(m.trimmed, 29) = LIGHT_GREY;
    }
}

Canvas drawFace() {
    Canvas c(FACE_WIDTH, FACE_HEIGHT, LIGHT_GREY);

    fill(c, 26, 50, 98, 144, TAN);
    fill(c, 75, 129, 98, 144, LIGHT_GREY);  // the +/- key stands on the background
    drawBaseMarks(c);

    fillCutCorners(c, 3, 3, 97, 15, WHITE);
    fill(c, 4, 4, 96, 14, BLACK);

    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 5; ++column) {
            const KeyFace& key = KEYS[row][column];
            if (key.label.empty()) continue;
            fillCutCorners(c, keyLeft(column), keyTop(row), keyLeft(column) + KEY_WIDTH - 1,
                           keyTop(row) + KEY_HEIGHT - 1, key.key);
            drawLabel(c, row, column, key);
        }

    // The = key spans rows 7 and 8 of the last column; its label is two bars centred in it.
    fillCutCorners(c, 100, 116, 120, 142, BLACK);
    fill(c, 108, 127, 112, 127, WHITE);
    fill(c, 108, 131, 112, 131, WHITE);
    return c;
}

constexpr std::string_view GLYPH_ORDER = " 0123456789ABCDEF-x,.ro+";

Canvas drawGlyphStrip() {
    constexpr int COUNT = static_cast<int>(std::size(GLYPH_PICTURES));
    static_assert(COUNT == GLYPH_ORDER.size());
    Canvas c(6 * COUNT + 1, 7, 0);
    for (int k = 0; k < COUNT; ++k) {
        const CharacterPicture& p = GLYPH_PICTURES[k];
        if (p.character != GLYPH_ORDER.substr(static_cast<std::size_t>(k), 1)) {
            std::fprintf(stderr, "draw_pictures: glyph %d is out of order\n", k);
            std::exit(1);
        }
        drawPicture(c, p, 6 * k, 0, 1);
    }
    return c;
}

// The standard 16 colours of a 4-bit display, in their usual order; the lamps and the icon use it.
// clang-format off
enum StandardColour : std::uint8_t {
    S_BLACK, S_DARK_RED, S_DARK_GREEN, S_DARK_YELLOW, S_DARK_BLUE, S_DARK_MAGENTA, S_DARK_CYAN, S_LIGHT_GREY,
    S_DARK_GREY, S_RED, S_GREEN, S_YELLOW, S_BLUE, S_MAGENTA, S_CYAN, S_WHITE,
};

const std::vector<Rgb> STANDARD_PALETTE = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0}, {128, 128, 0}, {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// clang-format on

// Column 0 is a clear bit (a short green bar at the bottom), column 1 a set bit (a tall yellow bar from the top).
Canvas drawLamps() {
    Canvas c(2, 7, S_BLACK);
    fill(c, 0, 4, 0, 6, S_GREEN);
    fill(c, 1, 0, 1, 4, S_YELLOW);
    return c;
}

// A navy calculator with a white display and four rows of keys, a dotted shadow to the lower right.
// . transparent  N navy  W white  g dark green  L light grey  r dark red  b blue
// clang-format off
constexpr std::string_view ICON[32] = {
    "................................",
    "................................",
    "......NNNNNNNNNNNNNNNNNNN.......",
    ".....NNNNNNNNNNNNNNNNNNNNN......",
    ".....NNWWWWWWWWWWWWWWWWWNNb.....",
    ".....NNWWWWWgWWggWWggWWWNN.b....",
    ".....NNWWWWggWWWWgWWgWWWNNb.....",
    ".....NNWWWWWgWWWgWWWWgWWNN.b....",
    ".....NNWWWWgggWgggWggWWWNNb.....",
    ".....NNWWWWWWWWWWWWWWWWWNN.b....",
    ".....NNNNNNNNNNNNNNNNNNNNNb.....",
    ".....NNNNNNNNNNNNNNNNNNNNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNLrLNLrLNLrLNLrrrLNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNNNNNNNNNNNNNNNNNNNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNLrLNLrLNLrLNLrrrLNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNNNNNNNNNNNNNNNNNNNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNLrLNLrLNLrLNLrrrLNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNNNNNNNNNNNNNNNNNNNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNLrLNLrLNLrLNLrrrLNN.b....",
    ".....NNLLLNLLLNLLLNLLLLLNNb.....",
    ".....NNNNNNNNNNNNNNNNNNNNN.b....",
    "......NNNNNNNNNNNNNNNNNNN.b.....",
    ".......b.b.b.b.b.b.b.b.b.b.b....",
    "........b.b.b.b.b.b.b.b.b.b.....",
    "................................",
};
// clang-format on

std::uint8_t iconColour(char key) {
    switch (key) {
    case '.': return S_BLACK;
    case 'N': return S_DARK_BLUE;
    case 'W': return S_WHITE;
    case 'g': return S_DARK_GREEN;
    case 'L': return S_LIGHT_GREY;
    case 'r': return S_DARK_RED;
    case 'b': return S_BLUE;
    }
    std::fprintf(stderr, "draw_pictures: unknown icon colour '%c'\n", key);
    std::exit(1);
}

// The 16 x 16 icon, drawn for its size: too small for gaps between the keys, so each row of keys is one
// light-grey band with the three dots and the bar in it.
// clang-format off
constexpr std::string_view ICON_16[16] = {
    "................",
    "..NNNNNNNNNN....",
    ".NWWWWWWWWWWN...",
    ".NWWWgWggWgWNb..",
    ".NWWWWWWWWWWN.b.",
    ".NNNNNNNNNNNNb..",
    ".NLrLrLrLrrLN.b.",
    ".NNNNNNNNNNNNb..",
    ".NLrLrLrLrrLN.b.",
    ".NNNNNNNNNNNNb..",
    ".NLrLrLrLrrLN.b.",
    ".NNNNNNNNNNNNb..",
    ".NLrLrLrLrrLN.b.",
    "..NNNNNNNNNN.b..",
    "....b.b.b.b.b.b.",
    "...b.b.b.b.b.b..",
};
// clang-format on

// The calculator at a size of its own, from the same parts as the 32 x 32 picture: a navy body with cut
// corners, a navy frame round a white display (its rows given as W and g) and four rows of keys, three small
// ones with a dot and a wide one with a bar, and a dotted shadow two pixels wide to the right and below.
struct IconLayout {
    int size;
    int left, top, right, bottom;  // the body, inclusive
    int frame;                     // navy between the body's edge and the display and the keys
    std::array<std::string_view, 9> display;
    int keysTop, keyHeight, rowGap;
    int smallWidth, columnGap, wideWidth;
    int markTop, markHeight;  // the dots' and the bar's rows within a key
    int dotWidth, barInset;   // a dot in the middle of a small key; the bar leaves barInset either side
};

// 22 and 24: keys two rows high, their dot and bar on the upper row.
// clang-format off
const IconLayout ICON_22 = {22, 1, 1, 18, 19, 1,
                            {"WWWWWWWWWWWWWWWW", "WWWWWWgWggWggWWW", "WWWWWWgWWgWWgWWW", "WWWWWWWWWWWWWWWW"},
                            7, 2, 1, 3, 1, 4, 0, 1, 1, 1};
const IconLayout ICON_24 = {24, 1, 1, 20, 20, 2,
                            {"WWWWWWWWWWWWWWWW", "WWWWWWgWggWggWWW", "WWWWWWgWWgWWgWWW", "WWWWWWWWWWWWWWWW"},
                            8, 2, 1, 3, 1, 4, 0, 1, 1, 1};
// 48: half as large again as the 32, in whole pixels: keys 4 high, gaps of 2, dots 2 x 2.
const IconLayout ICON_48 = {48, 6, 3, 38, 41, 3,
                            {"WWWWWWWWWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWWWWWWWWWW",
                             "WWWWWWWWWWWWWgWWWggWWWggWWW", "WWWWWWWWWWWWggWWWWWgWWWWgWW",
                             "WWWWWWWWWWWWWgWWWWgWWWWgWWW", "WWWWWWWWWWWWWgWWWgWWWWWWgWW",
                             "WWWWWWWWWWWWgggWWgggWWggWWW", "WWWWWWWWWWWWWWWWWWWWWWWWWWW",
                             "WWWWWWWWWWWWWWWWWWWWWWWWWWW"},
                            17, 4, 2, 4, 2, 9, 1, 2, 2, 2};
// clang-format on

void drawLayout(Canvas& colours, Canvas& transparent, const IconLayout& l) {
    const auto put = [&](int x, int y, std::uint8_t colour) {
        colours.at(x, y) = colour;
        transparent.at(x, y) = 0;
    };
    for (int y = l.top; y <= l.bottom; ++y)
        for (int x = l.left; x <= l.right; ++x)
            if ((x != l.left && x != l.right) || (y != l.top && y != l.bottom)) put(x, y, S_DARK_BLUE);
    const int inner = l.left + l.frame;
    for (std::size_t row = 0; row < l.display.size() && !l.display[row].empty(); ++row)
        for (std::size_t x = 0; x < l.display[row].size(); ++x)
            put(inner + static_cast<int>(x), l.top + l.frame + static_cast<int>(row),
                l.display[row][x] == 'g' ? S_DARK_GREEN : S_WHITE);
    for (int row = 0; row < 4; ++row) {
        const int top = l.keysTop + row * (l.keyHeight + l.rowGap);
        int left = inner;
        for (int key = 0; key < 4; ++key) {
            const bool wide = key == 3;
            const int width = wide ? l.wideWidth : l.smallWidth;
            const int markLeft = wide ? l.barInset : (width - l.dotWidth) / 2;
            const int markRight = wide ? width - l.barInset : markLeft + l.dotWidth;
            for (int y = 0; y < l.keyHeight; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool mark = y >= l.markTop && y < l.markTop + l.markHeight && x >= markLeft && x < markRight;
                    put(left + x, top + y, mark ? S_DARK_RED : S_LIGHT_GREY);
                }
            left += width + l.columnGap;
        }
    }
    // Every other pixel of the two columns right of the body and the two rows below it.
    for (int y = l.top + 2; y <= l.bottom + 2; ++y)
        for (int x = l.left + 2; x <= l.right + 2; ++x)
            if ((x > l.right || y > l.bottom) && (x + y) % 2 == 0) put(x, y, S_BLUE);
}

IconImage fromRows(const std::string_view* rows, int size) {
    IconImage image{Canvas(size, size, S_BLACK), Canvas(size, size, 0)};
    for (int y = 0; y < size; ++y) {
        if (rows[y].size() != static_cast<std::size_t>(size)) {
            std::fprintf(stderr, "draw_pictures: row %d of the %d x %d icon is not %d wide\n", y, size, size, size);
            std::exit(1);
        }
        for (int x = 0; x < size; ++x) {
            const char key = rows[y][static_cast<std::size_t>(x)];
            image.picture.at(x, y) = iconColour(key);
            image.transparent.at(x, y) = key == '.' ? 1 : 0;
        }
    }
    return image;
}

IconImage fromLayout(const IconLayout& layout) {
    IconImage image{Canvas(layout.size, layout.size, S_BLACK), Canvas(layout.size, layout.size, 1)};
    drawLayout(image.picture, image.transparent, layout);
    return image;
}

// Each pixel a square of factor x factor pixels: the large sizes are the 32 x 32 picture, as sharp.
IconImage enlarged(const IconImage& small, int factor) {
    const int size = small.picture.width * factor;
    IconImage image{Canvas(size, size, S_BLACK), Canvas(size, size, 0)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            image.picture.at(x, y) = small.picture.at(x / factor, y / factor);
            image.transparent.at(x, y) = small.transparent.at(x / factor, y / factor);
        }
    return image;
}

// Every size that a desktop asks for, smallest first: drawn for 16, 22, 24 and 48, the 32 x 32 picture
// itself, and that picture doubled for 64, four times for 128 and eight times for 256.
std::vector<unsigned char> drawIcon() {
    const IconImage icon32 = fromRows(ICON, 32);
    return icoFile({fromRows(ICON_16, 16), fromLayout(ICON_22), fromLayout(ICON_24), icon32, fromLayout(ICON_48),
                    enlarged(icon32, 2), enlarged(icon32, 4), enlarged(icon32, 8)},
                   STANDARD_PALETTE);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "draw_pictures: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

void checkPictureWidths() {
    auto check = [](const CharacterPicture& p) {
        for (std::string_view row : p.rows)
            if (row.size() != p.rows[0].size()) {
                std::fprintf(stderr, "draw_pictures: rows of '%.*s' differ in width\n",
                             static_cast<int>(p.character.size()), p.character.data());
                std::exit(1);
            }
    };
    for (const CharacterPicture& p : GLYPH_PICTURES) {
        check(p);
        if (p.rows[0].size() != 5) {
            std::fprintf(stderr, "draw_pictures: glyph '%.*s' is not 5 wide\n", static_cast<int>(p.character.size()),
                         p.character.data());
            std::exit(1);
        }
    }
    for (const CharacterPicture& p : LABEL_PICTURES) check(p);
}

}  // namespace
}  // namespace zifferon::tools

int main(int argc, char** argv) {
    using namespace zifferon::tools;
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTPUT_DIRECTORY\n");
        return 2;
    }
    checkPictureWidths();
    const std::string dir = argv[1];
    const bool ok = writeFile(dir + "/face.bmp", bmpFile(drawFace(), 4, FACE_PALETTE)) &&
                    writeFile(dir + "/glyphs.bmp", bmpFile(drawGlyphStrip(), 1, {{0, 0, 0}, {102, 255, 102}})) &&
                    writeFile(dir + "/lamps.bmp", bmpFile(drawLamps(), 4, STANDARD_PALETTE)) &&
                    writeFile(dir + "/zifferon.ico", drawIcon());
    return ok ? 0 : 1;
}
