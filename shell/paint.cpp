#include "paint.h"

#include "calc_state.h"
#include "shell.h"

namespace zifferon {

void writeLampText() {
    for (int i = 0; i < 32; ++i) calc.clipText[i] = (calc.bitPattern >> (31 - i) & 1u) ? '1' : '0';
    calc.clipText[32] = '\0';
}

PaintPlan planPaint() {
    PaintPlan plan{};
    plan.steps[plan.count++] = {PictureId::Face, 0, 0, 0, 0, FACE_WIDTH, FACE_HEIGHT};
    if (calc.showBits) {
        writeLampText();
        for (int i = 0; i < 32; ++i) {
            const auto lampColumn = static_cast<std::int16_t>(calc.bitPattern >> i & 1u);  // 0 off, 1 on
            const auto x = static_cast<std::int16_t>(lampX(i));
            plan.steps[plan.count++] = {PictureId::Lamps, lampColumn, 0, x, DISPLAY_TOP, 1, LAMP_HEIGHT};
        }
    } else {
        for (int i = 0; i < DISPLAY_CELLS; ++i) {
            const auto x = static_cast<std::int16_t>(FIRST_CELL_X + CELL_PITCH * i);
            const std::int16_t glyph = calc.displayCells[i];
            plan.steps[plan.count++] = {PictureId::GlyphStrip, glyph, 0, x, DISPLAY_TOP, GLYPH_WIDTH, GLYPH_HEIGHT};
        }
    }
    return plan;
}

}  // namespace zifferon
