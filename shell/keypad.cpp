#include "keypad.h"

#include <algorithm>
#include <cstdint>

#include "announcement.h"
#include "engine.h"
#include "shell.h"

namespace zifferon {

std::uint8_t keyAt(std::int16_t x, std::int16_t y) {
    // C++ division truncates toward zero, so x 0 and 1 give (x - 2) / 24 == 0 without clamping.
    const int column = std::clamp((x - 2) / 24, 0, KEYPAD_COLUMNS - 1);
    const int row = std::clamp((y - 1) / 16, 0, KEYPAD_ROWS - 1);
    return KEYMAP[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::int16_t faceCoordinate(int windowPixel, int scale) {
    // Any int may come (a browser's pointer event): rounded down in 64 bits, so -2147483648 has a face pixel
    // too, and kept within 16 bits, so 65546 stays far right of the face rather than wrapping onto x 10.
    const std::int64_t pixel = windowPixel, by = std::max(scale, 1);
    const std::int64_t face = pixel >= 0 ? pixel / by : -((-pixel + by - 1) / by);
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(face, INT16_MIN, INT16_MAX));
}

void pressAt(std::int16_t x, std::int16_t y) {
    // A window made larger than the face (by a window manager that ignores its size, or a wide minimum
    // frame) shows plain panel beside it: a press there is no key.
    if (x < 0 || y < 0 || x >= FACE_WIDTH || y >= FACE_HEIGHT) return;
    const std::uint8_t code = keyAt(x, y);
    noteKey(code);
    handleKey(code);
}

}  // namespace zifferon
