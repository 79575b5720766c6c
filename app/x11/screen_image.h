// The window's picture on the way to the server: the face painted in memory by the shell, kept converted to
// the screen's own pixel layout (16, 24 or 32 bits a pixel, any channel order) at the face scale, and sent
// with XPutImage, only the part that changed; at scale 1 on a screen whose pixels are the shell's own
// 0x00RRGGBB words the painted face is that picture already. It draws nothing itself and knows nothing of
// what the display shows.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace zifferon {

// Reads the visual's channels, for screenPixel and the image.
void readScreenFormat(Visual* visual);

// A 0xRRGGBB colour as the screen's pixel value, after readScreenFormat.
unsigned long screenPixel(std::uint32_t rgb);

// Makes the image for a window of width x height in the visual's format; false when it cannot be made.
bool makeScreenImage(int depth, int width, int height);

// Paints the whole face and converts it, sending nothing: the picture an Expose is answered from.
void convertWholeFace();

// Paints what changed on the display, converts it and sends it to the window.
void sendDisplay();

// Sends the window's rectangle (x, y, width x height, in window pixels) from the picture as it is, for an
// Expose; the part outside the picture is the window's background, which the server fills.
void sendArea(int x, int y, int width, int height);

void destroyScreenImage();

}  // namespace zifferon
