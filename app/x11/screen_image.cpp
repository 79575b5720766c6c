#include "screen_image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "shell.h"
#include "x_program.h"

namespace zifferon {

namespace {

struct Channel {
    int shift;
    int width;
};

Visual* screenVisual = nullptr;
XImage* screenImage = nullptr;  // the window's picture in the screen's pixel format, made once
Canvas canvas;
// Each colour channel's byte as its part of a screen pixel, made once for the visual.
std::array<std::uint32_t, 256> redPart, greenPart, bluePart;
// The screen's pixels are 32 bits in the machine's byte order, and a canvas pixel (0x00RRGGBB) is one as it is.
bool nativeWords = false, canvasLayout = false;
// At scale 1 in the canvas's layout the picture is the canvas itself: the shell paints straight into what
// XPutImage sends, and nothing is converted or kept twice.
bool sharesCanvas = false;

Channel channelOf(unsigned long mask) { return {std::countr_zero(mask), std::popcount(mask)}; }

// An 8-bit component in a channel of width bits: its top bits in a narrower one, and in a wider one its bits
// repeated from the top down, so that 0xFF fills every bit: in 10 bits 0xFF is 0x3FF (1023, full intensity),
// 0x80 is 0x202, not 0x200.
std::uint32_t place(unsigned int component, Channel channel) {
    if (channel.width <= 0) return 0;
    if (channel.width <= 8) return (component >> (8 - channel.width)) << channel.shift;
    std::uint64_t repeated = 0;
    int bits = 0;
    for (; bits < channel.width; bits += 8) repeated = repeated << 8 | component;
    return static_cast<std::uint32_t>(repeated >> (bits - channel.width)) << channel.shift;
}

std::uint32_t pixelOf(std::uint32_t rgb) {
    return redPart[rgb >> 16 & 0xFF] | greenPart[rgb >> 8 & 0xFF] | bluePart[rgb & 0xFF];
}

// Converts a rectangle of the canvas into the picture at the face scale: each face pixel becomes a square of
// scale x scale screen pixels, its first row made pixel by pixel and the others copied from it.
void convert(const FaceRect& area) {
    if (sharesCanvas) return;
    const int left = area.x * scale, width = area.width * scale;
    const bool wholeBytes = screenImage->bits_per_pixel % 8 == 0;
    for (int faceY = area.y; faceY < area.y + area.height; ++faceY) {
        const std::uint32_t* faceRow = &canvas.pixels[static_cast<std::size_t>(faceY * FACE_WIDTH + area.x)];
        const int y = faceY * scale;
        char* line = screenImage->data + static_cast<std::ptrdiff_t>(y) * screenImage->bytes_per_line;
        if (nativeWords) {
            std::uint32_t* out = reinterpret_cast<std::uint32_t*>(line) + left;
            for (int i = 0; i < area.width; ++i) {
                const std::uint32_t pixel = canvasLayout ? faceRow[i] : pixelOf(faceRow[i]);
                for (int copy = 0; copy < scale; ++copy) *out++ = pixel;
            }
        } else {
            for (int i = 0, x = left; i < area.width; ++i) {
                const std::uint32_t pixel = pixelOf(faceRow[i]);
                for (int copy = 0; copy < scale; ++copy) XPutPixel(screenImage, x++, y, pixel);
            }
        }
        for (int row = 1; row < scale; ++row) {
            if (wholeBytes) {
                const std::size_t bytesPerPixel = static_cast<std::size_t>(screenImage->bits_per_pixel / 8);
                const std::size_t offset = static_cast<std::size_t>(left) * bytesPerPixel;
                std::memcpy(line + static_cast<std::ptrdiff_t>(row) * screenImage->bytes_per_line + offset,
                            line + offset, static_cast<std::size_t>(width) * bytesPerPixel);
            } else {
                for (int x = left; x < left + width; ++x) {
                    XPutPixel(screenImage, x, y + row, XGetPixel(screenImage, x, y));
                }
            }
        }
    }
}

void put(int x, int y, int width, int height) {
    XPutImage(display, mainWindow, DefaultGC(display, DefaultScreen(display)), screenImage, x, y, x, y,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
}

}  // namespace

void readScreenFormat(Visual* visual) {
    screenVisual = visual;
    const Channel red = channelOf(visual->red_mask), green = channelOf(visual->green_mask),
                  blue = channelOf(visual->blue_mask);
    for (unsigned int value = 0; value < 256; ++value) {
        redPart[value] = place(value, red);
        greenPart[value] = place(value, green);
        bluePart[value] = place(value, blue);
    }
}

bool makeScreenImage(int depth, int width, int height) {
    // The picture in the server's own layout for this depth, made once.
    screenImage = XCreateImage(display, screenVisual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!screenImage) return false;
    nativeWords = screenImage->bits_per_pixel == 32 &&
                  screenImage->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    canvasLayout = nativeWords && screenVisual->red_mask == 0xFF0000 && screenVisual->green_mask == 0xFF00 &&
                   screenVisual->blue_mask == 0xFF;
    sharesCanvas =
        canvasLayout && width == FACE_WIDTH && height == FACE_HEIGHT && screenImage->bytes_per_line == FACE_WIDTH * 4;
    if (sharesCanvas) {
        screenImage->data = reinterpret_cast<char*>(canvas.pixels.data());
        return true;
    }
    screenImage->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(screenImage->bytes_per_line), static_cast<std::size_t>(height)));
    return screenImage->data != nullptr;
}

unsigned long screenPixel(std::uint32_t rgb) { return pixelOf(rgb); }

void convertWholeFace() { convert(paintWindow(canvas, PaintScope::WholeFace)); }

void sendDisplay() {
    const FaceRect area = paintWindow(canvas, PaintScope::Display);
    convert(area);
    put(area.x * scale, area.y * scale, area.width * scale, area.height * scale);
}

void sendArea(int x, int y, int width, int height) {
    const int right = std::min(x + width, screenImage->width), bottom = std::min(y + height, screenImage->height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x < right && y < bottom) put(x, y, right - x, bottom - y);
}

void destroyScreenImage() {
    if (screenImage && sharesCanvas) screenImage->data = nullptr;  // not XDestroyImage's to free
    if (screenImage) XDestroyImage(screenImage);
    screenImage = nullptr;
}

}  // namespace zifferon
