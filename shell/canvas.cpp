// The in-memory paint: the embedded pictures decoded once, and the paint plan carried out into a Canvas.
#include <algorithm>
#include <array>

#include "bmp_reader.h"
#include "embedded_resources.h"
#include "shell.h"

namespace zifferon {

namespace {

// Decoded once at start-up and only read afterwards, so painting never allocates.
std::array<Image, 3> decoded;
std::array<ShellPicture, 3> pictures;
// Decoded when asked for, and kept only until the window has handed them over.
std::array<Image, WINDOW_ICON_SIZES.size()> decodedIcons;
std::array<ShellPicture, WINDOW_ICON_SIZES.size()> icons;
const ShellPicture NO_PICTURE{};

const char* decodePictures() {
    const bool ok = decodeBmp(FACE_BMP.data, FACE_BMP.size, decoded[0]) &&
                    decodeBmp(GLYPHS_BMP.data, GLYPHS_BMP.size, decoded[1]) &&
                    decodeBmp(LAMPS_BMP.data, LAMPS_BMP.size, decoded[2]);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        pictures[i] = {decoded[i].width, decoded[i].height, decoded[i].pixels.data()};
    }
    return ok ? nullptr : "cannot decode the embedded pictures";
}

// As a plain copy onto a window does, the parts outside the source or the target are left out.
void blit(Canvas& target, const PaintStep& step) {
    const ShellPicture& source = picture(step.source);
    // The columns and rows of the step that lie in both, found once.
    const int left = std::max({0, -step.sx, -step.dx});
    const int right = std::min({static_cast<int>(step.w), source.width - step.sx, FACE_WIDTH - step.dx});
    const int top = std::max({0, -step.sy, -step.dy});
    const int bottom = std::min({static_cast<int>(step.h), source.height - step.sy, FACE_HEIGHT - step.dy});
    if (left >= right) return;
    for (int row = top; row < bottom; ++row) {
        const std::uint32_t* from = source.pixels + (step.sy + row) * source.width + step.sx + left;
        std::uint32_t* to = target.pixels.data() + (step.dy + row) * FACE_WIDTH + step.dx + left;
        for (int column = left; column < right; ++column) *to++ = *from++ & 0x00FFFFFFu;
    }
}

}  // namespace

const char* loadPictures() {
    static const char* const reason = decodePictures();  // once, however often it is called
    return reason;
}

const ShellPicture& picture(PictureId id) { return pictures[static_cast<std::size_t>(id)]; }

const ShellPicture& iconPicture(int size) {
    for (std::size_t i = 0; i < WINDOW_ICON_SIZES.size(); ++i) {
        if (WINDOW_ICON_SIZES[i] != size) continue;
        if (!icons[i].pixels && decodeIco(WINDOW_ICONS_ICO.data, WINDOW_ICONS_ICO.size, decodedIcons[i], size)) {
            icons[i] = {decodedIcons[i].width, decodedIcons[i].height, decodedIcons[i].pixels.data()};
        }
        return icons[i].pixels ? icons[i] : NO_PICTURE;
    }
    return NO_PICTURE;
}

void releaseIconPictures() {
    for (std::size_t i = 0; i < WINDOW_ICON_SIZES.size(); ++i) {
        decodedIcons[i] = Image{};
        icons[i] = ShellPicture{};
    }
}

FaceRect paintWindow(Canvas& target, PaintScope scope) {
    const PaintPlan plan = planPaint(scope);
    for (int i = 0; i < plan.count; ++i) blit(target, plan.steps[static_cast<std::size_t>(i)]);
    return paintArea(scope);
}

}  // namespace zifferon
