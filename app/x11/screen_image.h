// The window's picture on the way to the server: the face painted in memory by the shell, converted to the
// screen's own pixel layout (16, 24 or 32 bits a pixel, any channel order) at the face scale, and sent with
// XPutImage. It draws nothing itself and knows nothing of what the display shows.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace zifferon {

// Reads the visual's channels and makes the image for a window of width x height; false when the visual is
// not TrueColor or the image cannot be made.
bool makeScreenImage(Visual* visual, int depth, int width, int height);

// A 0xRRGGBB colour as the screen's pixel value.
unsigned long screenPixel(std::uint32_t rgb);

// Paints the whole face and sends it to the window.
void sendPixels();

void destroyScreenImage();

}  // namespace zifferon
