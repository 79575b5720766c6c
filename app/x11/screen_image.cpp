#include "screen_image.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstddef>
#include <cstdlib>

#include "shell.h"
#include "x_program.h"

namespace zifferon {

namespace {

struct Channel {
    int shift;
    int width;
};
Channel red, green, blue;

XImage* screenImage = nullptr;  // the window's picture in the screen's pixel format, made once
Canvas canvas;

Channel channelOf(unsigned long mask) { return {std::countr_zero(mask), std::popcount(mask)}; }

unsigned long place(unsigned int component, Channel channel) {
    const unsigned long value = channel.width >= 8 ? static_cast<unsigned long>(component) << (channel.width - 8)
                                                   : component >> (8 - channel.width);
    return value << channel.shift;
}

}  // namespace

bool makeScreenImage(Visual* visual, int depth, int width, int height) {
    red = channelOf(visual->red_mask);
    green = channelOf(visual->green_mask);
    blue = channelOf(visual->blue_mask);
    // The picture in the server's own layout for this depth, made once.
    screenImage = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!screenImage) return false;
    screenImage->data = static_cast<char*>(
        std::calloc(static_cast<std::size_t>(screenImage->bytes_per_line), static_cast<std::size_t>(height)));
    return screenImage->data != nullptr;
}

unsigned long screenPixel(std::uint32_t rgb) {
    return place(rgb >> 16 & 0xFF, red) | place(rgb >> 8 & 0xFF, green) | place(rgb & 0xFF, blue);
}

void sendPixels() {
    paintWindow(canvas);
    const int width = FACE_WIDTH * scale;
    for (int y = 0; y < FACE_HEIGHT * scale; ++y) {
        const std::uint32_t* faceRow = &canvas.pixels[static_cast<std::size_t>(y / scale * FACE_WIDTH)];
        char* line = screenImage->data + static_cast<std::ptrdiff_t>(y) * screenImage->bytes_per_line;
        if (screenImage->bits_per_pixel == 32 && screenImage->byte_order == LSBFirst) {
            auto* out = reinterpret_cast<std::uint32_t*>(line);
            for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint32_t>(screenPixel(faceRow[x / scale]));
        } else {
            for (int x = 0; x < width; ++x) XPutPixel(screenImage, x, y, screenPixel(faceRow[x / scale]));
        }
    }
    XPutImage(display, mainWindow, DefaultGC(display, DefaultScreen(display)), screenImage, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(FACE_HEIGHT * scale));
}

void destroyScreenImage() {
    if (screenImage) XDestroyImage(screenImage);
    screenImage = nullptr;
}

}  // namespace zifferon
