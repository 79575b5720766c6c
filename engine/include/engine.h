// The calculator engine: key dispatch, entry parsing, evaluation of the pending operator and formatting of
// the value into display cells, clipboard text and lamp pattern. It works on the one CalcState record and
// talks to its host only through the effects of host.h; it never draws, beeps or copies by itself. This is
// what callers see; the steps a key is made of are engine_internal.h, which only the engine and its tests reach.
#pragma once

#include <array>
#include <cstdint>

#include "calc_state.h"

namespace zifferon {

// Glyph k of the glyph strip shows GLYPH_CHARS[k] and sits at x = 6k.
inline constexpr char GLYPH_CHARS[] = " 0123456789ABCDEF-x,.ro+";
inline constexpr int GLYPH_COUNT = 24;
inline constexpr int GLYPH_PITCH = 6;
inline constexpr char DIGIT_CHARS[] = "0123456789ABCDEF";

// Glyph strip offset for each character code; 0 (blank) for characters without a glyph.
extern std::array<std::uint16_t, 256> glyphOffsets;
void buildGlyphOffsets();

// Carries out one key code. Codes outside the key table are ignored without a beep.
void handleKey(std::uint16_t code);
// Whether code is in the key table, that is whether handleKey does anything with it.
bool isKeyCode(std::uint16_t code);

}  // namespace zifferon
