// Turns a picture held as palette indices into the bytes of a BMP or ICO file: uncompressed, bottom-up rows
// padded to four bytes, every header field filled in. It only writes; it draws nothing and reads no files.
#pragma once

#include <cstdint>
#include <vector>

namespace zifferon::tools {

struct Rgb {
    std::uint8_t r, g, b;
};

// Palette indices, top row first, as the drawing code thinks of them.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index;

    Canvas(int w, int h, std::uint8_t fill) : width(w), height(h), index(static_cast<std::size_t>(w * h), fill) {}
    std::uint8_t& at(int x, int y) { return index[static_cast<std::size_t>(y * width + x)]; }
    std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y * width + x)]; }
};

// bitsPerPixel is 1 or 4; every index in the canvas must lie within the palette.
std::vector<unsigned char> bmpFile(const Canvas& picture, int bitsPerPixel, const std::vector<Rgb>& palette);

// One image of an icon: the picture and its AND mask, where a non-zero entry makes the pixel show the screen.
struct IconImage {
    Canvas picture;
    Canvas transparent;
};

// The images as 4-bit pictures with their masks, in the order given, all with the one palette; at most 256
// pixels on a side.
std::vector<unsigned char> icoFile(const std::vector<IconImage>& images, const std::vector<Rgb>& palette);

}  // namespace zifferon::tools
