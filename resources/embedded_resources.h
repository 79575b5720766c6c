// The program's pictures, compiled into the binary as the bytes of their files (face, glyph strip, bit lamps,
// icon), so nothing is read at run time. Decoding them into pixels is bmp_reader's work, not this header's.
#pragma once

#include <cstddef>

namespace zifferon {

struct EmbeddedFile {
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedFile FACE_BMP, GLYPHS_BMP, LAMPS_BMP, ICON_ICO;
// The icon file with only the images of the sizes a window hands to the desktop.
extern const EmbeddedFile WINDOW_ICONS_ICO;

}  // namespace zifferon
