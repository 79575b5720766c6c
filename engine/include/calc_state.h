// The calculator's whole state: one record for the process, never saved, and the procedures that reset it.
// It holds what is being typed, the values, the mode and what the display shows; it does not know how any
// of it is drawn or where keys come from.
#pragma once

#include <array>
#include <cstdint>

namespace zifferon {

inline constexpr int ENTRY_SIZE = 40;     // sign position, 38 typed characters, NUL
inline constexpr int MAX_ENTRY_LEN = 39;  // entryLen never exceeds this
inline constexpr int DISPLAY_CELLS = 15;
inline constexpr int CLIP_SIZE = 33;  // 32 characters and NUL

struct CalcState {
    std::uint16_t entering = 0;                // 1 while a number is being typed
    std::array<char, ENTRY_SIZE> entryText{};  // [0] sign position (' ' or '-'), typed characters, NUL
    std::int16_t entryLen = 0;                 // characters before the NUL, sign position included
    std::uint16_t radix = 10;                  // 2, 8, 10 or 16
    std::uint8_t pendingOp = 0;                // operator code waiting for its right operand, 0 for none
    double current = 0.0;                      // the value being typed, or the last result
    double accumulator = 0.0;                  // left operand and running result
    double memory = 0.0;
    std::array<std::uint8_t, DISPLAY_CELLS> displayCells{};  // glyph offsets, leftmost first
    std::uint32_t bitPattern = 0;                            // what the 32 lamps show
    std::uint16_t showBits = 0;                              // 1: lamps, 0: glyph cells
    std::array<char, CLIP_SIZE> clipText{};                  // what a copy puts on the clipboard
};

extern CalcState calc;

// Puts calc back to its start state: everything zero, radix 10.
void resetCalc();

}  // namespace zifferon
