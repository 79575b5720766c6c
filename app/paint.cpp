#include "paint.h"

#include "bmp_reader.h"
#include "calc_state.h"
#include "embedded_resources.h"

namespace zifferon {

namespace {

// Decoded once by loadPictures and only read afterwards, so painting never allocates.
Image faceBitmap;
Image glyphStripBitmap;
Image bitLampBitmap;

// Copies a w x h rectangle from (sx, sy) of the picture to (dx, dy) of the target, dropping alpha. As a
// plain copy onto a window does, the parts outside the source or the target are left out.
void blit(Canvas& target, int dx, int dy, const Image& source, int sx, int sy, int w, int h) {
    for (int row = 0; row < h; ++row) {
        const int fromY = sy + row, toY = dy + row;
        if (fromY < 0 || fromY >= source.height || toY < 0 || toY >= FACE_HEIGHT) continue;
        for (int column = 0; column < w; ++column) {
            const int fromX = sx + column, toX = dx + column;
            if (fromX < 0 || fromX >= source.width || toX < 0 || toX >= FACE_WIDTH) continue;
            target.pixels[static_cast<std::size_t>(toY * FACE_WIDTH + toX)] =
                source.pixels[static_cast<std::size_t>(fromY * source.width + fromX)] & 0x00FFFFFFu;
        }
    }
}

void decode(const EmbeddedFile& file, Image& into) {
    if (!decodeBmp(file.data, file.size, into)) into = Image{};
}

}  // namespace

void loadPictures() {
    decode(FACE_BMP, faceBitmap);
    decode(GLYPHS_BMP, glyphStripBitmap);
    decode(LAMPS_BMP, bitLampBitmap);
}

void paintWindow(Canvas& target) {
    blit(target, 0, 0, faceBitmap, 0, 0, FACE_WIDTH, FACE_HEIGHT);
    if (calc.showBits) {
        paintBits(target);
    } else {
        paintGlyphs(target);
    }
}

void paintGlyphs(Canvas& target) {
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        blit(target, FIRST_CELL_X + CELL_PITCH * i, DISPLAY_TOP, glyphStripBitmap, calc.displayCells[i], 0,
             GLYPH_WIDTH, GLYPH_HEIGHT);
    }
}

void writeLampText() {
    for (int i = 0; i < 32; ++i) calc.clipText[i] = (calc.bitPattern >> (31 - i) & 1u) ? '1' : '0';
    calc.clipText[32] = '\0';
}

void paintBits(Canvas& target) {
    writeLampText();
    for (int i = 0; i < 32; ++i) {
        const int lampColumn = static_cast<int>(calc.bitPattern >> i & 1u);  // 0 off, 1 on
        blit(target, lampX(i), DISPLAY_TOP, bitLampBitmap, lampColumn, 0, 1, LAMP_HEIGHT);
    }
}

}  // namespace zifferon
