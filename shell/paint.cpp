/*
 * Turns the calculator's state into an ordered list of picture copies. A plan starts with a patch
 * of bare face, and the lamps or the glyphs go on top of it, so the steps must be carried out in
 * order.
 */
#include "paint.h"

#include "calc_state.h"
#include "shell.h"

namespace zifferon {

void writeLampText() {
    // Index 0 takes bit 31 and index 31 takes bit 0, so a pattern of 5 ends in "101".
    for (int i = 0; i < 32; ++i) calc.clipText[i] = (calc.bitPattern >> (31 - i) & 1u) ? '1' : '0';
    calc.clipText[32] = '\0';
}

FaceRect paintArea(PaintScope scope) {
    switch (scope) {
    case PaintScope::WholeFace: return {0, 0, FACE_WIDTH, FACE_HEIGHT};
    case PaintScope::Display: return {DISPLAY_CONTENT_LEFT, DISPLAY_TOP, DISPLAY_CONTENT_WIDTH, GLYPH_HEIGHT};
    }
    // Reached only by a value outside the enumerators, which then repaints everything.
    return {0, 0, FACE_WIDTH, FACE_HEIGHT};
}

PaintPlan planPaint(PaintScope scope) {
    PaintPlan plan{};
    // The face under the area first: it covers what the previous paint drew there, glyphs or lamps.
    const FaceRect area = paintArea(scope);
    plan.steps[plan.count++] = {PictureId::Face, area.x, area.y, area.x, area.y, area.width, area.height};
    if (calc.showBits) {
        // Planning the lamps also changes calc: clipText receives the digits that the lamps show.
        writeLampText();
        for (int i = 0; i < 32; ++i) {
            const auto lampColumn = static_cast<std::int16_t>(calc.bitPattern >> i & 1u);  // 0 off, 1 on
            const auto x = static_cast<std::int16_t>(lampX(i));
            plan.steps[plan.count++] = {PictureId::Lamps, lampColumn, 0, x, DISPLAY_TOP, 1, LAMP_HEIGHT};
        }
    } else {
        for (int i = 0; i < DISPLAY_CELLS; ++i) {
            const auto x = static_cast<std::int16_t>(FIRST_CELL_X + CELL_PITCH * i);
            // A cell holds its glyph's x offset in the strip, not a character, so it serves
            // directly as the source x.
            const std::int16_t glyph = calc.displayCells[i];
            plan.steps[plan.count++] = {PictureId::GlyphStrip, glyph, 0, x, DISPLAY_TOP, GLYPH_WIDTH, GLYPH_HEIGHT};
        }
    }
    return plan;
}

}  // namespace zifferon
