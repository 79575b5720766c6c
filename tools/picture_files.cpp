/*
 * Serialises palette-index pictures into BMP and ICO byte streams held in memory. Both builders
 * append to one growing vector through the same helpers, so the order of the calls is the file
 * layout: headers, then palette, then pixel rows. Sizes and offsets are computed from the
 * dimensions before any pixels are written, which means the row-size arithmetic and the row writer
 * must agree exactly. An icon additionally starts with a directory of all its images and gives
 * each one a 1-bit mask after its colour rows.
 */
#include "picture_files.h"

namespace zifferon::tools {
namespace {

constexpr std::uint32_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::int32_t PIXELS_PER_METRE = 2835;  // 72 dots per inch, what paint programs assume

// Low byte first, as both formats require whatever the host's byte order; bits above the sixteenth
// are dropped.
void put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Rounds the row up to whole 32-bit words: 10 pixels at 4 bits are 40 bits, (40 + 31) / 32 = 2
// words, so 8 bytes.
std::uint32_t rowBytes(int width, int bitsPerPixel) {
    return (static_cast<std::uint32_t>(width * bitsPerPixel) + 31) / 32 * 4;
}

// The pixel rows bottom row first, each padded with zero bits to a multiple of four bytes.
void putRows(std::vector<unsigned char>& out, const Canvas& picture, int bitsPerPixel) {
    const std::uint32_t stride = rowBytes(picture.width, bitsPerPixel);
    const int perByte = 8 / bitsPerPixel;
    for (int y = picture.height - 1; y >= 0; --y) {
        std::vector<unsigned char> row(stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            // The leftmost pixel takes the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by
            // 0. Values are ORed in unmasked, so an index too wide for its slot would corrupt the
            // pixel to its left.
            const int shift = 8 - bitsPerPixel * (x % perByte + 1);
            row[static_cast<std::size_t>(x / perByte)] |= static_cast<unsigned char>(picture.at(x, y) << shift);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

void putInfoHeader(std::vector<unsigned char>& out, int width, int height, int bitsPerPixel, std::uint32_t imageSize,
                   std::uint32_t colours, std::int32_t pixelsPerMetre) {
    put32(out, INFO_HEADER_SIZE);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);  // planes
    put16(out, static_cast<std::uint32_t>(bitsPerPixel));
    put32(out, 0);  // BI_RGB: uncompressed
    put32(out, imageSize);
    put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    put32(out, static_cast<std::uint32_t>(pixelsPerMetre));
    put32(out, colours);  // colours used
    put32(out, colours);  // colours important: all of them
}

void putPalette(std::vector<unsigned char>& out, const std::vector<Rgb>& palette) {
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
}

}  // namespace

std::vector<unsigned char> bmpFile(const Canvas& picture, int bitsPerPixel, const std::vector<Rgb>& palette) {
    const std::uint32_t imageSize = rowBytes(picture.width, bitsPerPixel) * static_cast<std::uint32_t>(picture.height);
    const std::uint32_t colours = static_cast<std::uint32_t>(palette.size());
    // With 16 colours this is 14 + 40 + 64 = 118.
    const std::uint32_t pixelOffset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * colours;

    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put32(out, 0);  // two reserved words
    put32(out, pixelOffset);
    putInfoHeader(out, picture.width, picture.height, bitsPerPixel, imageSize, colours, PIXELS_PER_METRE);
    putPalette(out, palette);
    putRows(out, picture, bitsPerPixel);
    return out;
}

std::vector<unsigned char> icoFile(const std::vector<IconImage>& images, const std::vector<Rgb>& palette) {
    constexpr int BITS = 4;
    constexpr std::uint32_t ENTRY_SIZE = 16;
    const std::uint32_t colours = static_cast<std::uint32_t>(palette.size());
    // Colour rows plus mask rows, each padded separately: a 32 by 32 image takes (16 + 4) * 32 =
    // 640 bytes.
    const auto imageSize = [](const Canvas& picture) {
        const std::uint32_t rows = static_cast<std::uint32_t>(picture.height);
        return (rowBytes(picture.width, BITS) + rowBytes(picture.width, 1)) * rows;
    };

    std::vector<unsigned char> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<std::uint32_t>(images.size()));
    // Image data begins after the 6-byte header and the whole directory, at 38 for two images. The
    // second loop must therefore write the images in the same order and at exactly the sizes added
    // up here.
    std::uint32_t offset = 6 + ENTRY_SIZE * static_cast<std::uint32_t>(images.size());
    for (const IconImage& image : images) {
        const Canvas& picture = image.picture;
        const std::uint32_t resourceSize = INFO_HEADER_SIZE + 4 * colours + imageSize(picture);
        // A side of 256 is written as 0.
        out.push_back(static_cast<unsigned char>(picture.width & 0xFF));
        out.push_back(static_cast<unsigned char>(picture.height & 0xFF));
        out.push_back(static_cast<unsigned char>(colours));
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, BITS);
        put32(out, resourceSize);
        put32(out, offset);
        offset += resourceSize;
    }
    for (const IconImage& image : images) {
        const Canvas& picture = image.picture;
        // The image's height counts the colour rows and the mask rows together; icons carry no resolution.
        putInfoHeader(out, picture.width, 2 * picture.height, BITS, imageSize(picture), colours, 0);
        putPalette(out, palette);
        putRows(out, picture, BITS);
        // The mask must have the picture's dimensions, since the sizes in the directory come from
        // the picture alone. Entries are reduced to 0 or 1 to fit the single bit each gets.
        Canvas mask(image.transparent.width, image.transparent.height, 0);
        for (std::size_t i = 0; i < mask.index.size(); ++i) mask.index[i] = image.transparent.index[i] != 0 ? 1 : 0;
        putRows(out, mask, 1);
    }
    return out;
}

}  // namespace zifferon::tools
