// The in-memory paint: the embedded pictures decoded once, and the paint plan carried out into a Canvas.
#include <array>

#include "bmp_reader.h"
#include "embedded_resources.h"
#include "shell.h"

namespace zifferon {

namespace {

// Decoded once at start-up and only read afterwards, so painting never allocates.
std::array<Image, 4> decoded;
std::array<ShellPicture, 4> pictures;
std::array<Image, WINDOW_ICON_SIZES.size()> decodedIcons;
std::array<ShellPicture, WINDOW_ICON_SIZES.size()> icons;
const ShellPicture NO_PICTURE{};

const char* decodePictures() {
    const bool ok = decodeBmp(FACE_BMP.data, FACE_BMP.size, decoded[0]) &&
                    decodeBmp(GLYPHS_BMP.data, GLYPHS_BMP.size, decoded[1]) &&
                    decodeBmp(LAMPS_BMP.data, LAMPS_BMP.size, decoded[2]) &&
                    decodeIco(ICON_ICO.data, ICON_ICO.size, decoded[3], 32);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        pictures[i] = {decoded[i].width, decoded[i].height, decoded[i].pixels.data()};
    }
    bool iconsOk = true;
    for (std::size_t i = 0; i < WINDOW_ICON_SIZES.size(); ++i) {
        iconsOk = iconsOk && decodeIco(ICON_ICO.data, ICON_ICO.size, decodedIcons[i], WINDOW_ICON_SIZES[i]);
        icons[i] = {decodedIcons[i].width, decodedIcons[i].height, decodedIcons[i].pixels.data()};
    }
    return ok && iconsOk ? nullptr : "cannot decode the embedded pictures";
}


// As a plain copy onto a window does, the parts outside the source or the target are left out.
void blit(Canvas& target, const PaintStep& step) {
    const ShellPicture& source = picture(step.source);
    for (int row = 0; row < step.h; ++row) {
        const int fromY = step.sy + row, toY = step.dy + row;
        if (fromY < 0 || fromY >= source.height || toY < 0 || toY >= FACE_HEIGHT) continue;
        for (int column = 0; column < step.w; ++column) {
            const int fromX = step.sx + column, toX = step.dx + column;
            if (fromX < 0 || fromX >= source.width || toX < 0 || toX >= FACE_WIDTH) continue;
            target.pixels[static_cast<std::size_t>(toY * FACE_WIDTH + toX)] =
                source.pixels[static_cast<std::size_t>(fromY * source.width + fromX)] & 0x00FFFFFFu;
        }
    }
}

}  // namespace

const char* loadPictures() {
    static const char* const reason = decodePictures();  // once, however often it is called
    return reason;
}

const ShellPicture& picture(PictureId id) { return pictures[static_cast<std::size_t>(id)]; }

const ShellPicture& iconPicture(int size) {
    for (std::size_t i = 0; i < WINDOW_ICON_SIZES.size(); ++i)
        if (WINDOW_ICON_SIZES[i] == size) return icons[i];
    return NO_PICTURE;
}

void paintWindow(Canvas& target) {
    const PaintPlan plan = planPaint();
    for (int i = 0; i < plan.count; ++i) blit(target, plan.steps[static_cast<std::size_t>(i)]);
}

}  // namespace zifferon
