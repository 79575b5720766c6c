// Any bytes as a picture file: the BMP and ICO decoder reads only what lies inside them, and a picture it
// accepts has a size it allows and one pixel for each place, every pixel a colour of the file's own table.
#include <cstddef>
#include <cstdint>

#include "bmp_reader.h"
#include "fuzz_rules.h"

using namespace zifferon;
using zifferon::fuzz::require;

namespace {

void checkImage(const Image& image, bool icon) {
    require(image.width > 0 && image.width <= 0x8000 && image.height > 0 && image.height <= 0x10000,
            "an accepted picture has a size the decoder allows");
    require(image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
            "one pixel for each place");
    for (const std::uint32_t pixel : image.pixels) {
        const std::uint32_t alpha = pixel >> 24;
        require(alpha == 0xFF || (icon && alpha == 0), "opaque, or masked in an icon");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Image image;
    if (decodeBmp(data, size, image)) checkImage(image, false);
    Image icon;
    if (decodeIco(data, size, icon)) checkImage(icon, true);
    // The sizes the window asks the icon for, and one the file's last byte names.
    for (const int width : {16, 32, 48, 64, size > 0 ? static_cast<int>(data[size - 1]) : 0}) {
        Image sized;
        if (decodeIco(data, size, sized, width)) {
            checkImage(sized, true);
            require(width == 0 || sized.width == width, "the icon of the width asked for");
        }
    }
    return 0;
}
