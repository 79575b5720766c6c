#include "shell.h"

#include <algorithm>

namespace zifferon {

WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH) {
    const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(screenW - w) / 2);
    const auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(screenH - h) / 2);
    // A screen 1 pixel narrower gives -1 / 2 == 0: that axis still counts as fitting.
    if (x < 0 || y < 0) return {false, 0, 0};
    return {true, x, y};
}

namespace {

bool hasSize(const ScreenArea& a) { return a.width > 0 && a.height > 0; }

// The first monitor that has a size, or one of no size when none has.
ScreenArea firstWithSize(std::span<const ScreenArea> areas) {
    for (const ScreenArea& a : areas)
        if (hasSize(a)) return a;
    return {};
}

ScreenArea primaryMonitor(const MonitorLayout& layout) {
    if (layout.primary >= 0 && static_cast<std::size_t>(layout.primary) < layout.monitors.size() &&
        hasSize(layout.monitors[static_cast<std::size_t>(layout.primary)])) {
        return layout.monitors[static_cast<std::size_t>(layout.primary)];
    }
    if (const ScreenArea monitor = firstWithSize(layout.monitors); hasSize(monitor)) return monitor;
    if (const ScreenArea head = firstWithSize(layout.heads); hasSize(head)) return head;
    return {0, 0, layout.screenWidth, layout.screenHeight};
}

}  // namespace

ScreenArea placementArea(const MonitorLayout& layout) {
    const ScreenArea monitor = primaryMonitor(layout);
    if (!layout.workArea) return monitor;
    // The work area spans every monitor less the panels; a work area that misses the monitor (a stale one
    // from an earlier layout) is not taken.
    const ScreenArea& work = *layout.workArea;
    const int left = std::max(monitor.x, work.x), top = std::max(monitor.y, work.y);
    const int right = std::min(monitor.x + monitor.width, work.x + work.width);
    const int bottom = std::min(monitor.y + monitor.height, work.y + work.height);
    if (right <= left || bottom <= top) return monitor;
    return {left, top, right - left, bottom - top};
}

WindowPosition centreWindowIn(std::int16_t w, std::int16_t h, const ScreenArea& area) {
    WindowPosition position = centreWindow(w, h, static_cast<std::int16_t>(area.width),
                                           static_cast<std::int16_t>(area.height));
    if (!position.moved) return position;
    position.x = static_cast<std::int16_t>(position.x + area.x);
    position.y = static_cast<std::int16_t>(position.y + area.y);
    return position;
}

int faceScale(int dpi, int faceW, int faceH, int roomW, int roomH) {
    int scale = std::max(1, (dpi + DEFAULT_DPI / 2) / DEFAULT_DPI);
    while (scale > 1 && (faceW * scale > roomW || faceH * scale > roomH)) --scale;
    return scale;
}

}  // namespace zifferon
