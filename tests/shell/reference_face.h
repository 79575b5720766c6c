// The window's expected picture, worked out from the face layout's numbers on top of the decoded embedded
// pictures: where the 15 glyph cells and the 32 lamps sit, which strip column a character's glyph starts at,
// and what colours a lamp shows; and the way back, a picture's differences told as display characters and
// lamps. Shared by the paint tests and the real-window tests; it never calls the paint code it checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zifferon::reference {

inline constexpr int WIDTH = 125, HEIGHT = 147;

struct Picture {
    int width = WIDTH, height = HEIGHT;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(WIDTH * HEIGHT);  // 0x00RRGGBB
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The embedded face alone.
Picture face();
// The face with glyph strip columns offsets[i] .. offsets[i] + 4 in cell i.
Picture withCells(const std::array<int, 15>& offsets);
// The face with the 15 characters of line, each shown by its glyph in " 0123456789ABCDEF-x,.ro+".
Picture withLine(const std::string& line);
// The face with the lamps of pattern, bit 31 leftmost.
Picture withLamps(std::uint32_t pattern);
// Each pixel repeated scale times across and down.
Picture scaled(const Picture& picture, int scale);

// Empty when the pictures are equal; else how many pixels differ and the first few, as x,y expected/actual.
std::string difference(const Picture& expected, const std::uint32_t* actual, int width, int height);

// What a picture of the face at scale shows in its display, read back through the glyph strip and the lamp
// colours, each pixel masked with precision first (a screen of fewer bits a colour keeps only the high
// ones): the 15 characters, '?' for a cell that shows no glyph; the 32 lamps from bit 31, '1' lit, '0' dark,
// '?' neither.
std::string readLine(const Picture& shown, int scale = 1, std::uint32_t precision = 0xFFFFFF);
std::string readLamps(const Picture& shown, int scale = 1, std::uint32_t precision = 0xFFFFFF);

// Empty when actual shows expected (both of the face at scale, compared in their common top-left part,
// masked with precision); else each differing cell and lamp in display terms ("cell 3: expected '1', got
// '7'", cells counted from 1 at the left; "lamp of bit 5: expected on, got off") and the differing pixels
// elsewhere.
std::string describeDifference(const Picture& expected, const Picture& actual, int scale = 1,
                               std::uint32_t precision = 0xFFFFFF);

}  // namespace zifferon::reference
