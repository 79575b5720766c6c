// Draws the calculator face into an in-memory picture: the whole face, then over its display window either
// the 15 glyph cells or the 32 bit lamps, as calc.showBits says. Drawing the lamps also writes their digits
// into calc.clipText. Every drawing step is a plain rectangle copy out of a decoded picture; nothing here
// knows about windows, screens, scaling or pixel formats (the backend converts the finished picture).
#pragma once

#include <array>
#include <cstdint>

namespace zifferon {

inline constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;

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
