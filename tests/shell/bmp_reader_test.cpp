// The reader on small hand-made files whose every byte is known: pixel order, row padding, the colour
// table, the icon mask, and the files it must refuse rather than read past their end.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bmp_reader.h"

namespace zifferon {
namespace {

constexpr std::uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;
constexpr std::uint32_t BLACK = 0xFF000000, WHITE = 0xFFFFFFFF;

// 3 x 2, 4 bits, three colours; top row red green blue, bottom row blue blue green.
// clang-format off
const std::vector<unsigned char> FOUR_BIT = {
    'B', 'M', 74, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0,                     // file header
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0,        // size, width, height, planes, bits, BI_RGB
    8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,         // image size, resolution, 3 colours
    0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0,                           // red, green, blue (stored B G R 0)
    0x22, 0x10, 0, 0,                                                   // bottom row: 2 2 1, padded to 4 bytes
    0x01, 0x20, 0, 0,                                                   // top row: 0 1 2
};
// clang-format on

// 10 x 2, 1 bit, colour count 0 (meaning two); the rows cross a byte boundary.
// clang-format off
const std::vector<unsigned char> ONE_BIT = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
    40, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,
    8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 255, 255, 255, 0,
    0x01, 0x40, 0, 0,  // bottom row: 0000000101
    0xB0, 0xC0, 0, 0,  // top row:    1011000011
};
// clang-format on

// 2 x 2 icon, 4 bits, black and white; the mask leaves the top left and bottom right to the screen.
// clang-format off
const std::vector<unsigned char> ICON = {
    0, 0, 1, 0, 1, 0,                                                   // reserved, icon, one image
    2, 2, 2, 0, 1, 0, 4, 0, 64, 0, 0, 0, 22, 0, 0, 0,                   // 2 x 2, 2 colours, 64 bytes at 22
    40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0,        // height counts colour and mask rows
    16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 255, 255, 255, 0,
    0x10, 0, 0, 0, 0x11, 0, 0, 0,                                       // colours: bottom 1 0, top 1 1
    0x40, 0, 0, 0, 0x80, 0, 0, 0,                                       // mask: bottom 0 1, top 1 0
};
// clang-format on

TEST(BmpReaderTest, DecodesRowsTopFirst) {
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        int width, height;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<unsigned char> topDown = FOUR_BIT;
    topDown[22] = 0xFE, topDown[23] = topDown[24] = topDown[25] = 0xFF;  // height -2: the first row is the top
    const Case CASES[] = {
        {"4 bits", FOUR_BIT, 3, 2, {RED, GREEN, BLUE, BLUE, BLUE, GREEN}},
        {"1 bit", ONE_BIT, 10, 2, {WHITE, BLACK, WHITE, WHITE, BLACK, BLACK, BLACK, BLACK, WHITE, WHITE,
                                   BLACK, BLACK, BLACK, BLACK, BLACK, BLACK, BLACK, WHITE, BLACK, WHITE}},
        {"top-down rows", topDown, 3, 2, {BLUE, BLUE, GREEN, RED, GREEN, BLUE}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodeBmp(c.file.data(), c.file.size(), image));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

TEST(BmpReaderTest, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
    };
    const Case CASES[] = {
        {"not a bitmap", [](auto& f) { f[0] = 'X'; }},
        {"RLE4 compressed", [](auto& f) { f[30] = 2; }},
        {"8 bits per pixel", [](auto& f) { f[28] = 8; }},
        {"two planes", [](auto& f) { f[26] = 2; }},
        {"OS/2 core header", [](auto& f) { f[14] = 12; }},
        {"zero width", [](auto& f) { f[18] = 0; }},
        {"last row cut short", [](auto& f) { f.pop_back(); }},
        {"header cut short", [](auto& f) { f.resize(30); }},
        {"pixels said to start past the end", [](auto& f) { f[10] = 200; }},
        {"colour table longer than the file", [](auto& f) { f[46] = 16; }},
        {"more colours than the bits can name", [](auto& f) { f[46] = 17; }},
        {"pixel beyond the colour table", [](auto& f) { f[70] = 0x31; }},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = FOUR_BIT;
        c.spoil(file);
        Image image;
        image.width = 7;
        EXPECT_FALSE(decodeBmp(file.data(), file.size(), image));
        EXPECT_EQ(image.width, 7) << "a refused file leaves the image alone";
    }
}

TEST(BmpReaderTest, IconMaskClearsAlphaOnly) {
    Image image;
    ASSERT_TRUE(decodeIco(ICON.data(), ICON.size(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x00FFFFFF, WHITE, WHITE, 0x00000000}));
}

// An icon of two images, 1 x 1 (white, opaque) first and then ICON's 2 x 2: each is found by its width.
std::vector<unsigned char> twoImageIcon() {
    const std::vector<unsigned char> oneByOne = {
        40,   0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0,   0,   8,   0, 0,    0, 0, 0,
        0,    0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0x10, 0, 0, 0,  // colour 1
        0x00, 0, 0, 0,                                                                             // opaque
    };
    const unsigned char smallAt = 6 + 2 * 16, largeAt = static_cast<unsigned char>(smallAt + oneByOne.size());
    const auto smallSize = static_cast<unsigned char>(oneByOne.size());
    std::vector<unsigned char> file = {0, 0, 1, 0, 2, 0,                                               // two images
                                       1, 1, 2, 0, 1, 0, 4, 0, smallSize, 0, 0, 0, smallAt, 0, 0, 0,   // 1 x 1
                                       2, 2, 2, 0, 1, 0, 4, 0, 64,        0, 0, 0, largeAt, 0, 0, 0};  // 2 x 2
    file.insert(file.end(), oneByOne.begin(), oneByOne.end());
    file.insert(file.end(), ICON.begin() + 22, ICON.end());
    return file;
}

TEST(BmpReaderTest, IconImageChosenByWidth) {
    const std::vector<unsigned char> file = twoImageIcon();
    Image image;
    ASSERT_TRUE(decodeIco(file.data(), file.size(), image, 2));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x00FFFFFF, WHITE, WHITE, 0x00000000}));
    ASSERT_TRUE(decodeIco(file.data(), file.size(), image, 1));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{WHITE}));
    ASSERT_TRUE(decodeIco(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 1) << "without a width, the first image";
    EXPECT_FALSE(decodeIco(file.data(), file.size(), image, 32)) << "no such size";

    std::vector<unsigned char> lying = file;
    lying[6 + 16] = 3;  // the directory says 3 wide, the image is 2
    EXPECT_FALSE(decodeIco(lying.data(), lying.size(), image, 3));
    std::vector<unsigned char> shortDirectory = file;
    shortDirectory.resize(6 + 16 + 4);  // the second entry cut off
    EXPECT_FALSE(decodeIco(shortDirectory.data(), shortDirectory.size(), image, 2));
}

TEST(BmpReaderTest, RefusesBrokenIcons) {
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
    };
    const Case CASES[] = {
        {"a cursor", [](auto& f) { f[2] = 2; }},
        {"no images", [](auto& f) { f[4] = 0; }},
        {"image said to run past the end", [](auto& f) { f[14] = 65; }},
        {"image too short for its mask", [](auto& f) { f[14] = 60; }},
        {"odd height: no room for a mask", [](auto& f) { f[30] = 3; }},
        {"compressed", [](auto& f) { f[38] = 2; }},
        {"file cut short", [](auto& f) { f.resize(40); }},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = ICON;
        c.spoil(file);
        Image image;
        EXPECT_FALSE(decodeIco(file.data(), file.size(), image));
    }
}

}  // namespace
}  // namespace zifferon
