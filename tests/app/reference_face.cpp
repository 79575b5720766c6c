/*
 * Builds the pictures a painted face is compared with, and tells where two pictures differ.
 * withLine and withLamps both start from a fresh copy of the embedded face and draw over the same
 * band, rows 6 to 12: the first turns characters into strip offsets for withCells, the second
 * colours single columns. Pixels are 0x00RRGGBB, row by row. Input that cannot be drawn throws, so
 * a test never compares against a half-made picture.
 */
#include "reference_face.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bmp_reader.h"
#include "embedded_resources.h"

namespace zifferon::reference {

namespace {

// A glyph's place here times 6 is its column in the strip, so the order must match the embedded
// picture: '-' has place 17 and starts at column 102.
constexpr char GLYPH_ORDER[] = " 0123456789ABCDEF-x,.ro+";
constexpr std::uint32_t BLACK = 0x000000, LAMP_GREEN = 0x00FF00, LAMP_YELLOW = 0xFFFF00;
// x of each lamp, left to right from bit 31, as the face description tables them.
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
    // Checked before the copy, which indexes the image by the picture's own pixel count.
    if (image.width != WIDTH || image.height != HEIGHT) throw std::runtime_error("the face is not 125 x 147");
    Picture picture;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = image.pixels[i] & 0xFFFFFF;
    return picture;
}

Picture withCells(const std::array<int, 15>& offsets) {
    static const Image strip = decoded(GLYPHS_BMP);
    Picture picture = face();
    for (int cell = 0; cell < 15; ++cell) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Cells are 6 apart but only 5 wide, so the column between two keeps the face's
                // pixel; cell 14 covers x 90 to 94.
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
        // strchr also finds the closing NUL, so without the second test a NUL in the line would
        // pass as a glyph.
        if (!place || !*place) throw std::invalid_argument("no glyph for a character of '" + line + "'");
        offsets[i] = 6 * static_cast<int>(place - GLYPH_ORDER);
    }
    return withCells(offsets);
}

Picture withLamps(std::uint32_t pattern) {
    Picture picture = face();
    for (int i = 0; i < 32; ++i) {
        // Pattern 5 lights i = 29 and i = 31, the lamps at x 88 and 92.
        const bool on = pattern >> (31 - i) & 1u;
        for (int y = 0; y < 7; ++y) {
            // A lit lamp is a tall yellow bar from the top (rows 0-4), a dark one a short green bar (rows 4-6).
            const std::uint32_t colour = on ? (y <= 4 ? LAMP_YELLOW : BLACK) : (y >= 4 ? LAMP_GREEN : BLACK);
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
            // Integer division repeats each pixel: at scale 2, columns 0 and 1 both read column 0.
            big.pixels[static_cast<std::size_t>(y * big.width + x)] = picture.at(x / scale, y / scale);
        }
    }
    return big;
}

std::string difference(const Picture& expected, const std::uint32_t* actual, int width, int height) {
    if (width != expected.width || height != expected.height) {
        return "size " + std::to_string(width) + "x" + std::to_string(height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    std::string listed;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = expected.at(x, y), got = actual[y * width + x];
            if (want == got) continue;
            // All differing pixels are counted, but only the first 12 are listed.
            if (++differing <= 12) {
                char line[64];
                std::snprintf(line, sizeof line, " (%d,%d) %06X/%06X", x, y, want, got);
                listed += line;
            }
        }
    }
    return differing ? std::to_string(differing) + " pixels differ, expected/actual:" + listed : std::string();
}

}  // namespace zifferon::reference
