// Turns the embedded pictures into pixels: uncompressed 1- and 4-bit BMP files and the 4-bit icon with its
// transparency mask. Nothing else is read; there is no image library behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zifferon {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0xFF except where an icon's mask is set
};

// Decodes an uncompressed BI_RGB BMP of 1 or 4 bits per pixel. Returns false for anything else.
bool decodeBmp(const unsigned char* data, std::size_t size, Image& out);

// Decodes one image of an ICO file (4 bits per pixel with an AND mask): the first, or with width given the
// first of that width. Masked pixels get alpha 0.
bool decodeIco(const unsigned char* data, std::size_t size, Image& out, int width = 0);

}  // namespace zifferon
