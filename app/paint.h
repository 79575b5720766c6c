// Draws the calculator face into an in-memory picture: the whole face, then over its display window either
// the 15 glyph cells or the 32 bit lamps, as calc.showBits says. Drawing the lamps also writes their digits
// into calc.clipText. Every drawing step is a plain rectangle copy out of a decoded picture; nothing here
// knows about windows, screens, scaling or pixel formats (the backend converts the finished picture).
#pragma once

#include <array>
#include <cstdint>

namespace zifferon {

inline constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;

// Where the display contents go on the face; every backend draws them at these places.
inline constexpr int DISPLAY_TOP = 6;
inline constexpr int GLYPH_WIDTH = 5, GLYPH_HEIGHT = 7;
inline constexpr int FIRST_CELL_X = 6, CELL_PITCH = 6;
inline constexpr int LAMP_HEIGHT = 7;

// x of the lamp of bit i (0 the least significant): bit 0 at 92, each bit 2 further left and each group of
// four 3 more, so the most significant bit is at the left.
constexpr int lampX(int bit) { return 92 - 2 * bit - 3 * (bit / 4); }

// Writes the lamps' 32 digits, most significant first, into calc.clipText, as every paint of the lamps does.
void writeLampText();

struct Canvas {
    std::array<std::uint32_t, FACE_WIDTH * FACE_HEIGHT> pixels;  // 0x00RRGGBB, top row first
};

// Decodes the embedded face, glyph strip and lamps once; a picture that fails to decode draws nothing.
void loadPictures();

// The face, then glyph cells or lamps per calc.showBits; the lamps write calc.clipText.
void paintWindow(Canvas& target);
void paintGlyphs(Canvas& target);
void paintBits(Canvas& target);

}  // namespace zifferon
