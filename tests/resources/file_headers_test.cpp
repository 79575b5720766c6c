// The embedded files as a resource compiler or an image viewer sees them: every header field and the
// colour tables, read straight from the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "embedded_resources.h"

namespace zifferon {
namespace {

// Combines two bytes with the low one first, so 0x36 0x00 reads as 54. Nothing here checks at
// against the file size; callers compare f.size first.
std::uint32_t u16(const EmbeddedFile& f, std::size_t at) { return f.data[at] | f.data[at + 1] << 8; }
// The high half is already unsigned 32-bit when shifted, so a value with its top bit set does not
// overflow a signed int.
std::uint32_t u32(const EmbeddedFile& f, std::size_t at) { return u16(f, at) | u16(f, at + 2) << 16; }

struct Rgb {
    std::uint8_t r, g, b;
};

const std::vector<Rgb> STANDARD_16 = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The info header at at, then its colour table; rowsHeight counts the rows the header declares.
void expectInfoHeader(const EmbeddedFile& f, std::size_t at, int width, int rowsHeight, int bits,
                      std::uint32_t imageSize, const std::vector<Rgb>& palette) {
    EXPECT_EQ(u32(f, at), 40u) << "header size";
    EXPECT_EQ(u32(f, at + 4), static_cast<std::uint32_t>(width));
    // An icon image passes twice its visible height here, because its mask rows are counted too.
    EXPECT_EQ(u32(f, at + 8), static_cast<std::uint32_t>(rowsHeight)) << "positive: bottom-up rows";
    EXPECT_EQ(u16(f, at + 12), 1u) << "planes";
    EXPECT_EQ(u16(f, at + 14), static_cast<std::uint32_t>(bits));
    EXPECT_EQ(u32(f, at + 16), 0u) << "uncompressed";
    EXPECT_EQ(u32(f, at + 20), imageSize);
    // The count may be below what the depth allows: face.bmp declares 7 colours at 4 bits.
    EXPECT_EQ(u32(f, at + 32), palette.size()) << "colours used";
    EXPECT_EQ(u32(f, at + 36), palette.size()) << "colours important";
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The table follows the 40-byte header, four bytes to a colour, stored blue, green, red
        // and a zero.
        const unsigned char* q = f.data + at + 40 + 4 * i;
        EXPECT_EQ(q[2], palette[i].r) << "colour " << i;
        EXPECT_EQ(q[1], palette[i].g) << "colour " << i;
        EXPECT_EQ(q[0], palette[i].b) << "colour " << i;
        EXPECT_EQ(q[3], 0) << "colour " << i;
    }
}

TEST(FileHeadersTest, Bitmaps) {
    struct Bitmap {
        const char* name;
        const EmbeddedFile& file;
        int width, height, bits;
        std::vector<Rgb> palette;
    };
    const Bitmap BITMAPS[] = {
        {"face.bmp",
         FACE_BMP,
         125,
         147,
         4,
         {{0, 0, 0}, {255, 0, 0}, {99, 99, 99}, {224, 166, 112}, {189, 189, 189}, {0, 112, 224}, {255, 255, 255}}},
        {"glyphs.bmp", GLYPHS_BMP, 145, 7, 1, {{0, 0, 0}, {102, 255, 102}}},
        {"lamps.bmp", LAMPS_BMP, 2, 7, 4, STANDARD_16},
    };
    for (const Bitmap& b : BITMAPS) {
        SCOPED_TRACE(b.name);
        const EmbeddedFile& f = b.file;
        ASSERT_GE(f.size, 54u);
        const std::uint32_t stride = (static_cast<std::uint32_t>(b.width * b.bits) + 31) / 32 * 4;
        const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(b.height);
        const std::uint32_t pixelOffset = 14 + 40 + 4 * static_cast<std::uint32_t>(b.palette.size());
        EXPECT_EQ(f.data[0], 'B');
        EXPECT_EQ(f.data[1], 'M');
        EXPECT_EQ(u32(f, 2), f.size) << "file size";
        EXPECT_EQ(u32(f, 6), 0u) << "reserved";
        EXPECT_EQ(u32(f, 10), pixelOffset);
        EXPECT_EQ(f.size, pixelOffset + imageSize);
        expectInfoHeader(f, 14, b.width, b.height, b.bits, imageSize, b.palette);
    }
}

// Every size a desktop asks for, smallest first, each a 4-bit image with its mask right after the last.
TEST(FileHeadersTest, Icon) {
    const EmbeddedFile& f = ICON_ICO;
    const int SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};
    constexpr std::size_t COUNT = std::size(SIZES);
    ASSERT_GE(f.size, 6 + 16 * COUNT);
    EXPECT_EQ(u16(f, 0), 0u) << "reserved";
    EXPECT_EQ(u16(f, 2), 1u) << "an icon";
    ASSERT_EQ(u16(f, 4), COUNT) << "images";
    std::uint32_t offset = 6 + 16 * COUNT;
    for (std::size_t i = 0; i < COUNT; ++i) {
        const int size = SIZES[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 16 * i;
        const auto stride = [](int width, int bits) {
            return (static_cast<std::uint32_t>(width * bits) + 31) / 32 * 4;
        };
        const std::uint32_t imageSize = (stride(size, 4) + stride(size, 1)) * static_cast<std::uint32_t>(size);
        EXPECT_EQ(f.data[entry], size & 0xFF) << "width (0 for 256)";
        EXPECT_EQ(f.data[entry + 1], size & 0xFF) << "height (0 for 256)";
        EXPECT_EQ(f.data[entry + 2], 16) << "colours";
        EXPECT_EQ(f.data[entry + 3], 0) << "reserved";
        EXPECT_EQ(u16(f, entry + 4), 1u) << "planes";
        EXPECT_EQ(u16(f, entry + 6), 4u) << "bits per pixel";
        EXPECT_EQ(u32(f, entry + 8), 40 + 16 * 4 + imageSize) << "bytes in the image";
        ASSERT_EQ(u32(f, entry + 12), offset) << "image offset";
        ASSERT_LE(offset + 40 + 16 * 4 + imageSize, f.size);
        expectInfoHeader(f, offset, size, 2 * size, 4, imageSize, STANDARD_16);
        offset += 40 + 16 * 4 + imageSize;
    }
    EXPECT_EQ(offset, f.size) << "nothing after the last image";
}

}  // namespace
}  // namespace zifferon
