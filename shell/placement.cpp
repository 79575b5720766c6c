#include "shell.h"

#include <algorithm>

namespace zifferon {

WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH) {
    const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(screenW - w) / 2);
    const auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(screenH - h) / 2);
    // A screen 1 pixel narrower gives -1 / 2 == 0: that axis still counts as fitting.
    if (x < 0 || y < 0) return {false, 0, 0};
    return {true, x, y};
}

int faceScale(int dpi, int faceW, int faceH, int roomW, int roomH) {
    int scale = std::max(1, (dpi + DEFAULT_DPI / 2) / DEFAULT_DPI);
    while (scale > 1 && (faceW * scale > roomW || faceH * scale > roomH)) --scale;
    return scale;
}

}  // namespace zifferon
