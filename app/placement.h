// Where the window goes and how large the face is drawn: the centring rule and the integer scale chosen
// from the desktop's dots per inch. Pure arithmetic on sizes; reading the screen, the frame and the dpi
// setting is the backend's work.
#pragma once

#include <cstdint>

namespace zifferon {

struct WindowPosition {
    bool moved;  // false: the window stays where it was created, (0, 0)
    std::int16_t x, y;
};

// Centres a window of outer size w x h on a screen of screenW x screenH, in signed 16-bit arithmetic with
// truncating division. If it fits on neither axis, or on just one, it is not moved at all.
WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH);

// The integer face scale for a desktop of dpi dots per inch: max(1, (dpi + 48) / 96), lowered while the
// window of faceW x faceH times the scale does not fit the screen. 96 dpi gives 1, 192 gives 2.
int faceScale(int dpi, int faceW, int faceH, int screenW, int screenH);

}  // namespace zifferon
