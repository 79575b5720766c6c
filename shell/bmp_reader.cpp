#include "bmp_reader.h"

#include <utility>

namespace zifferon {
namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::size_t INFO_HEADER_SIZE = 40;

std::uint32_t read16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

std::uint32_t read32(const unsigned char* p) { return read16(p) | read16(p + 2) << 16; }

std::size_t rowBytes(std::size_t width, std::size_t bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// A device-independent bitmap as found in a BMP file or an icon: header, colour table and pixel rows,
// each given as a span of the file that has already been checked to lie within it.
struct Dib {
    int width = 0;
    int height = 0;  // rows of colour pixels (for an icon: half the header's height)
    bool bottomUp = true;
    std::size_t bitsPerPixel = 0;
    const unsigned char* palette = nullptr;
    std::size_t colours = 0;
    const unsigned char* rows = nullptr;
};

// Reads the info header at dib; rowCount is the header's height divided by heightDivisor.
// Pixel rows start at pixels, or right after the colour table when pixels is null.
bool readDib(const unsigned char* file, std::size_t size, std::size_t dib, const unsigned char* pixels,
             int heightDivisor, Dib& out) {
    if (dib > size || size - dib < INFO_HEADER_SIZE) return false;
    const unsigned char* h = file + dib;
    const std::uint32_t headerSize = read32(h);
    const auto width = static_cast<std::int32_t>(read32(h + 4));
    auto height = static_cast<std::int32_t>(read32(h + 8));
    const std::uint32_t planes = read16(h + 12);
    const std::uint32_t bits = read16(h + 14);
    const std::uint32_t compression = read32(h + 16);
    std::uint32_t colours = read32(h + 32);
    if (headerSize < INFO_HEADER_SIZE || headerSize > size - dib) return false;
    if (planes != 1 || (bits != 1 && bits != 4) || compression != 0) return false;
    if (colours == 0) colours = 1u << bits;
    if (colours > (1u << bits)) return false;
    out.bottomUp = height > 0;
    if (height < 0) {
        if (height == INT32_MIN) return false;
        height = -height;
    }
    if (width <= 0 || height == 0 || width > 0x8000 || height > 0x10000 || height % heightDivisor != 0) return false;

    const std::size_t paletteAt = dib + headerSize;
    if (size - paletteAt < 4 * std::size_t{colours}) return false;
    const unsigned char* rows = pixels != nullptr ? pixels : file + paletteAt + 4 * std::size_t{colours};
    out.width = width;
    out.height = height / heightDivisor;
    out.bitsPerPixel = bits;
    out.palette = file + paletteAt;
    out.colours = colours;
    out.rows = rows;
    const auto available = static_cast<std::size_t>(file + size - rows);
    return available / rowBytes(static_cast<std::size_t>(width), bits) >= static_cast<std::size_t>(out.height);
}

std::size_t indexAt(const unsigned char* row, std::size_t x, std::size_t bitsPerPixel) {
    if (bitsPerPixel == 4) return x % 2 ? row[x / 2] & 0x0Fu : row[x / 2] >> 4;
    return row[x / 8] >> (7 - x % 8) & 1u;
}

// Row y of the picture, counted from the top.
const unsigned char* rowAt(const unsigned char* rows, std::size_t stride, const Dib& dib, int y) {
    const int fileRow = dib.bottomUp ? dib.height - 1 - y : y;
    return rows + static_cast<std::size_t>(fileRow) * stride;
}

bool decodePixels(const Dib& dib, Image& out) {
    const std::size_t stride = rowBytes(static_cast<std::size_t>(dib.width), dib.bitsPerPixel);
    // The colour table as pixels, once; an index past its end marks the picture as broken.
    std::uint32_t colours[16];
    for (std::size_t i = 0; i < dib.colours; ++i) {
        const unsigned char* c = dib.palette + 4 * i;  // blue, green, red, unused
        colours[i] = 0xFF000000u | std::uint32_t{c[2]} << 16 | std::uint32_t{c[1]} << 8 | c[0];
    }
    Image image;
    image.width = dib.width;
    image.height = dib.height;
    image.pixels.resize(static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height));
    std::uint32_t* pixel = image.pixels.data();
    for (int y = 0; y < dib.height; ++y) {
        const unsigned char* row = rowAt(dib.rows, stride, dib, y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(dib.width); ++x) {
            const std::size_t i = indexAt(row, x, dib.bitsPerPixel);
            if (i >= dib.colours) return false;
            *pixel++ = colours[i];
        }
    }
    out = std::move(image);
    return true;
}

}  // namespace

bool decodeBmp(const unsigned char* data, std::size_t size, Image& out) {
    if (data == nullptr || size < FILE_HEADER_SIZE || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t pixelOffset = read32(data + 10);
    if (pixelOffset > size) return false;
    Dib dib;
    return readDib(data, size, FILE_HEADER_SIZE, data + pixelOffset, 1, dib) && decodePixels(dib, out);
}

bool decodeIco(const unsigned char* data, std::size_t size, Image& out, int wantedWidth) {
    constexpr std::size_t ENTRY_SIZE = 16;
    if (data == nullptr || size < 6 + ENTRY_SIZE) return false;
    if (read16(data) != 0 || read16(data + 2) != 1 || read16(data + 4) == 0) return false;
    const std::size_t images = read16(data + 4);
    if ((size - 6) / ENTRY_SIZE < images) return false;
    // A directory entry's width byte 0 stands for 256.
    const auto entryWidth = [&](std::size_t entry) {
        const int width = data[6 + ENTRY_SIZE * entry];
        return width == 0 ? 256 : width;
    };
    std::size_t entry = 0;
    while (wantedWidth != 0 && entry < images && entryWidth(entry) != wantedWidth) ++entry;
    if (entry == images) return false;
    const unsigned char* e = data + 6 + ENTRY_SIZE * entry;
    const std::uint32_t bytes = read32(e + 8);
    const std::uint32_t offset = read32(e + 12);
    if (offset > size || bytes > size - offset) return false;

    // Inside the icon: colour rows, then the one-bit AND mask rows, both bottom-up.
    Dib dib;
    if (!readDib(data, offset + std::size_t{bytes}, offset, nullptr, 2, dib) || !dib.bottomUp) return false;
    const std::size_t width = static_cast<std::size_t>(dib.width);
    const std::size_t height = static_cast<std::size_t>(dib.height);
    const unsigned char* mask = dib.rows + rowBytes(width, dib.bitsPerPixel) * height;
    const std::size_t maskStride = rowBytes(width, 1);
    const auto available = static_cast<std::size_t>(data + offset + bytes - mask);  // readDib saw the colour rows fit
    if (available / maskStride < height) return false;

    if (wantedWidth != 0 && dib.width != wantedWidth) return false;
    Image image;
    if (!decodePixels(dib, image)) return false;
    for (int y = 0; y < dib.height; ++y) {
        const unsigned char* row = rowAt(mask, maskStride, dib, y);
        for (std::size_t x = 0; x < width; ++x)
            if (indexAt(row, x, 1) != 0) image.pixels[static_cast<std::size_t>(y) * width + x] &= 0x00FFFFFFu;
    }
    out = std::move(image);
    return true;
}

}  // namespace zifferon
