#include "reference_face.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bmp_reader.h"
#include "embedded_resources.h"

namespace zifferon::reference {

namespace {

// A character's index here times 6 is the strip column where its glyph starts, so the order must
// match the strip. '7' has index 8 and starts at column 48.
constexpr char GLYPH_ORDER[] = " 0123456789ABCDEF-x,.ro+";
constexpr std::uint32_t BLACK = 0x000000, LAMP_GREEN = 0x00FF00, LAMP_YELLOW = 0xFFFF00;
// x of each lamp, left to right from bit 31, as the face layout tables them.
constexpr int LAMP_X[32] = {9,  11, 13, 15, 20, 22, 24, 26, 31, 33, 35, 37, 42, 44, 46, 48,
                            53, 55, 57, 59, 64, 66, 68, 70, 75, 77, 79, 81, 86, 88, 90, 92};

Image decoded(const EmbeddedFile& file) {
    Image image;
    if (!decodeBmp(file.data, file.size, image)) throw std::runtime_error("an embedded picture does not decode");
    return image;
}

}  // namespace

Picture face() {
    const Image image = decoded(FACE_BMP);
    if (image.width != WIDTH || image.height != HEIGHT) throw std::runtime_error("the face is not 125 x 147");
    Picture picture;
    // The top byte is cleared so that pixels compare equal to plain 0x00RRGGBB values. The size
    // check above keeps the index within the image.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = image.pixels[i] & 0xFFFFFF;
    return picture;
}

Picture withCells(const std::array<int, 15>& offsets) {
    // Decoded on the first call and kept. If decoding throws, the strip stays uninitialised and
    // the next call tries again.
    static const Image strip = decoded(GLYPHS_BMP);
    Picture picture = face();
    for (int cell = 0; cell < 15; ++cell) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Cell 2 starts at x = 6 + 6 * 2 = 18, so its top left pixel has index 6 * 125 +
                // 18 = 768. The column between two cells is not written and keeps the face's
                // pixels.
                picture.pixels[static_cast<std::size_t>((6 + y) * WIDTH + 6 + 6 * cell + x)] =
                    strip.pixels[static_cast<std::size_t>(y * strip.width + offsets[cell] + x)] & 0xFFFFFF;
            }
        }
    }
    return picture;
}

Picture withLine(const std::string& line) {
    if (line.size() != 15) throw std::invalid_argument("a display line has 15 characters: '" + line + "'");
    std::array<int, 15> offsets{};
    for (int i = 0; i < 15; ++i) {
        const char* place = std::strchr(GLYPH_ORDER, line[static_cast<std::size_t>(i)]);
        // strchr also finds the terminating zero, so a NUL character in line gives a non-null
        // place; the second test rejects it.
        if (!place || !*place) throw std::invalid_argument("no glyph for a character of '" + line + "'");
        offsets[i] = 6 * static_cast<int>(place - GLYPH_ORDER);
    }
    return withCells(offsets);
}

Picture withLamps(std::uint32_t pattern) {
    Picture picture = face();
    for (int i = 0; i < 32; ++i) {
        // The shift binds tighter than the mask: lamp 0 tests bit 31 and lamp 31 tests bit 0, so
        // 0x80000000 lights just the lamp at x = 9.
        const bool on = pattern >> (31 - i) & 1u;
        for (int y = 0; y < 7; ++y) {
            // A lit lamp is a tall yellow bar from the top (rows 0-4), a dark one a short green bar (rows 4-6).
            const std::uint32_t colour = on ? (y <= 4 ? LAMP_YELLOW : BLACK) : (y >= 4 ? LAMP_GREEN : BLACK);
            // A lamp is one column wide, and all seven rows are written, black ones included, so
            // nothing of the face shows through in that column.
            picture.pixels[static_cast<std::size_t>((6 + y) * WIDTH + LAMP_X[i])] = colour;
        }
    }
    return picture;
}

Picture scaled(const Picture& picture, int scale) {
    Picture big;
    big.width = picture.width * scale;
    big.height = picture.height * scale;
    big.pixels.assign(static_cast<std::size_t>(big.width * big.height), 0);
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            // Integer division maps each block back to its source pixel: at scale 2, columns 4 and
            // 5 both come from column 2.
            big.pixels[static_cast<std::size_t>(y * big.width + x)] = picture.at(x / scale, y / scale);
        }
    }
    return big;
}

std::string difference(const Picture& expected, const std::uint32_t* actual, int width, int height) {
    // The size is settled first because actual is a bare pointer whose rows are taken to be width
    // pixels long.
    if (width != expected.width || height != expected.height) {
        return "size " + std::to_string(width) + "x" + std::to_string(height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    std::string listed;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // All 32 bits are compared, so a set top byte in actual counts as a difference even
            // when the colour is the same.
            const std::uint32_t want = expected.at(x, y), got = actual[y * width + x];
            if (want == got) continue;
            // Counting goes on after the twelfth, so the total is right while the message stays
            // short.
            if (++differing <= 12) {
                char line[64];
                std::snprintf(line, sizeof line, " (%d,%d) %06X/%06X", x, y, want, got);
                listed += line;
            }
        }
    }
    return differing ? std::to_string(differing) + " pixels differ, expected/actual:" + listed : std::string();
}

namespace {

constexpr int DISPLAY_TOP = 6, FIRST_CELL_X = 6, CELL_PITCH = 6, GLYPH_WIDTH = 5, GLYPH_HEIGHT = 7;

// Reads the top left pixel of the scaled block that stands for face pixel (x, y). The value for
// outside has only its top byte set, so it cannot equal a masked colour as long as precision
// leaves that byte clear.
std::uint32_t sample(const Picture& picture, int x, int y, int scale, std::uint32_t precision) {
    const int px = x * scale, py = y * scale;
    if (px >= picture.width || py >= picture.height) return 0xFF000000;  // outside: matches nothing
    return picture.at(px, py) & precision;
}

// Tries the glyphs in strip order and stops comparing one at its first wrong pixel. If precision
// makes two glyphs look alike, the earlier one is returned.
char cellShown(const Picture& shown, int cell, int scale, std::uint32_t precision) {
    static const Image strip = decoded(GLYPHS_BMP);
    for (int glyph = 0; GLYPH_ORDER[glyph]; ++glyph) {
        bool same = true;
        for (int y = 0; y < GLYPH_HEIGHT && same; ++y) {
            for (int x = 0; x < GLYPH_WIDTH && same; ++x) {
                same = sample(shown, FIRST_CELL_X + CELL_PITCH * cell + x, DISPLAY_TOP + y, scale, precision) ==
                       (strip.pixels[static_cast<std::size_t>(y * strip.width + 6 * glyph + x)] & precision);
            }
        }
        if (same) return GLYPH_ORDER[glyph];
    }
    return '?';
}

// Tests both shapes in one pass over the column. A yellow row 0 rules out dark, which wants black
// there, and a black row 0 rules out lit; any other colour rules out both and gives '?'.
char lampShown(const Picture& shown, int lamp, int scale, std::uint32_t precision) {
    bool lit = true, dark = true;
    for (int y = 0; y < 7; ++y) {
        const std::uint32_t colour = sample(shown, LAMP_X[lamp], DISPLAY_TOP + y, scale, precision);
        lit = lit && colour == ((y <= 4 ? LAMP_YELLOW : BLACK) & precision);
        dark = dark && colour == ((y >= 4 ? LAMP_GREEN : BLACK) & precision);
    }
    return lit ? '1' : dark ? '0' : '?';
}

// Takes unscaled face coordinates. The limit of 96 is 6 + 15 * 6, so the gap column after the last
// cell, x = 95, still belongs to the display.
bool inDisplay(int x, int y) { return y >= DISPLAY_TOP && y < DISPLAY_TOP + 7 && x >= FIRST_CELL_X && x < 96; }

}  // namespace

std::string readLine(const Picture& shown, int scale, std::uint32_t precision) {
    std::string line;
    for (int cell = 0; cell < 15; ++cell) line += cellShown(shown, cell, scale, precision);
    return line;
}

std::string readLamps(const Picture& shown, int scale, std::uint32_t precision) {
    std::string lamps;
    for (int lamp = 0; lamp < 32; ++lamp) lamps += lampShown(shown, lamp, scale, precision);
    return lamps;
}

std::string describeDifference(const Picture& expected, const Picture& actual, int scale, std::uint32_t precision) {
    const int width = std::min(expected.width, actual.width), height = std::min(expected.height, actual.height);
    int differing = 0, outside = 0;
    std::string firstOutside;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((expected.at(x, y) & precision) == (actual.at(x, y) & precision)) continue;
            ++differing;
            if (inDisplay(x / scale, y / scale)) continue;
            if (outside++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, ", first at (%d,%d): expected %06X, got %06X", x, y,
                              expected.at(x, y) & precision, actual.at(x, y) & precision);
                firstOutside = text;
            }
        }
    }
    if (differing == 0) return "";
    std::string said;
    const auto say = [&](const std::string& what) { said += (said.empty() ? "" : "; ") + what; };
    const std::string wantLine = readLine(expected, scale, precision), gotLine = readLine(actual, scale, precision);
    const std::string wantLamps = readLamps(expected, scale, precision), gotLamps = readLamps(actual, scale, precision);
    const bool lampsExpected = wantLamps.find('?') == std::string::npos;
    const bool lampsShown = gotLamps.find('?') == std::string::npos;
    if (lampsExpected && lampsShown) {
        for (int lamp = 0; lamp < 32; ++lamp) {
            if (wantLamps[lamp] == gotLamps[lamp]) continue;
            say("lamp of bit " + std::to_string(31 - lamp) + ": expected " + (wantLamps[lamp] == '1' ? "on" : "off") +
                ", got " + (gotLamps[lamp] == '1' ? "on" : "off"));
        }
    } else if (lampsExpected) {
        say("expected the lamps " + wantLamps + ", got the line '" + gotLine + "'");
    } else if (lampsShown) {
        say("expected the line '" + wantLine + "', got the lamps " + gotLamps);
    } else {
        for (int cell = 0; cell < 15; ++cell) {
            if (wantLine[cell] == gotLine[cell]) continue;
            say("cell " + std::to_string(cell + 1) + ": expected '" + std::string(1, wantLine[cell]) + "', got '" +
                std::string(1, gotLine[cell]) + "'");
        }
    }
    if (outside) say(std::to_string(outside) + " pixels outside the display differ" + firstOutside);
    if (said.empty()) say(std::to_string(differing) + " pixels of the display differ");
    if (actual.width != expected.width || actual.height != expected.height) {
        say("size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
            std::to_string(expected.width) + "x" + std::to_string(expected.height));
    }
    return said;
}

}  // namespace zifferon::reference
