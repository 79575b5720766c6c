// What a pointer press on the face means: the 9 x 5 grid of key codes laid over the face and the hit test
// that turns a press position into one key for the engine. It does not know which button was pressed or how
// the window is scaled; the backend hands it face coordinates. The press itself is shell.h's pressAt.
#pragma once

#include <array>
#include <cstdint>

namespace zifferon {

inline constexpr int KEYPAD_ROWS = 9, KEYPAD_COLUMNS = 5;

// Row 0 is the top row of the face; the four cells under the display all copy (P), the tall = key fills
// column 4 of rows 7 and 8.
// clang-format off
inline constexpr std::array<std::array<std::uint8_t, KEYPAD_COLUMNS>, KEYPAD_ROWS> KEYMAP = {{
    /* col 0      col 1      col 2      col 3      col 4 */
    {{'P',       'P',       'P',       'P',       0x1B}},  // display            CLR
    {{'D',       'H',       'O',       'B',       0x08}},  // DEC  HEX  OCT  BIN  DEL
    {{'t',       'r',       'm',       '<',       '>'}},   // STO  RCL  SUM  <<   >>
    {{'S',       'd',       'e',       'f',       '/'}},   // SHF  D    E    F    ÷
    {{'~',       'a',       'b',       'c',       '*'}},   // INV  A    B    C    ×
    {{'|',       '7',       '8',       '9',       '-'}},   // OR   7    8    9    −
    {{'&',       '4',       '5',       '6',       '+'}},   // AND  4    5    6    +
    {{'^',       '1',       '2',       '3',       '='}},   // XOR  1    2    3    =
    {{'u',       '0',       '.',       '_',       '='}},   // CE   0    .    +/−  =
}};
// clang-format on

// The key code of the cell under face position (x, y); positions off the grid clamp to its edge cells.
std::uint8_t keyAt(std::int16_t x, std::int16_t y);

}  // namespace zifferon
