// Where the display contents go on the face, as the paint plan places them. A front end gets the finished plan
// from shell.h.
#pragma once

namespace zifferon {

inline constexpr int DISPLAY_TOP = 6;
inline constexpr int GLYPH_WIDTH = 5, GLYPH_HEIGHT = 7;
inline constexpr int FIRST_CELL_X = 6, CELL_PITCH = 6;
inline constexpr int LAMP_HEIGHT = 7;

// x of the lamp of bit i (0 the least significant): bit 0 at 92, each bit 2 further left and each group of
// four 3 more, so the most significant bit is at the left.
constexpr int lampX(int bit) { return 92 - 2 * bit - 3 * (bit / 4); }

// Where the display's contents are drawn: the row of the 15 glyph cells, x 6 to 94, y 6 to 12.
inline constexpr int DISPLAY_CONTENT_LEFT = FIRST_CELL_X;
inline constexpr int DISPLAY_CONTENT_WIDTH = CELL_PITCH * 14 + GLYPH_WIDTH;
static_assert(lampX(31) >= DISPLAY_CONTENT_LEFT && lampX(0) < DISPLAY_CONTENT_LEFT + DISPLAY_CONTENT_WIDTH &&
                  LAMP_HEIGHT <= GLYPH_HEIGHT,
              "the lamps lie within the glyph cells' row");

// Writes the lamps' 32 digits, most significant first, into calc.clipText, as a paint of the lamps does.
void writeLampText();

}  // namespace zifferon
