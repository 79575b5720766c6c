#include "shell.h"

#include <algorithm>
#include <cstdint>

namespace zifferon {

WindowPosition centreWindow(std::int16_t w, std::int16_t h, std::int16_t screenW, std::int16_t screenH) {
    const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(screenW - w) / 2);
    const auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(screenH - h) / 2);
    // A screen 1 pixel narrower gives -1 / 2 == 0: that axis still counts as fitting.
    if (x < 0 || y < 0) return {false, 0, 0};
    return {true, x, y};
}

namespace {

// Every number here may come from another program (RandR, Xinerama, the window manager's work area) and be
// any 32-bit value, so edges are summed in 64 bits: a work area at x 2,000,000,000 of width 2,000,000,000
// ends at 4,000,000,000, far right of any screen, rather than wrapping to a negative x.
struct Edges {
    std::int64_t left, top, right, bottom;
};

Edges edgesOf(const ScreenArea& a) { return {a.x, a.y, std::int64_t{a.x} + a.width, std::int64_t{a.y} + a.height}; }

// The part of a that lies within the root window (0, 0) to (rootW, rootH); of no size when a misses it, or
// has no size itself.
ScreenArea onRoot(const ScreenArea& a, int rootW, int rootH) {
    if (a.width <= 0 || a.height <= 0) return {};
    const Edges e = edgesOf(a);
    const std::int64_t left = std::max<std::int64_t>(e.left, 0), top = std::max<std::int64_t>(e.top, 0);
    const std::int64_t right = std::min<std::int64_t>(e.right, rootW);
    const std::int64_t bottom = std::min<std::int64_t>(e.bottom, rootH);
    if (right <= left || bottom <= top) return {};
    // Within 0 and the root's size, so every value fits an int again.
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

bool hasSize(const ScreenArea& a) { return a.width > 0 && a.height > 0; }

// The first area that shows part of the root window, cut to it; one of no size when none does.
ScreenArea firstOnRoot(std::span<const ScreenArea> areas, int rootW, int rootH) {
    for (const ScreenArea& a : areas)
        if (const ScreenArea shown = onRoot(a, rootW, rootH); hasSize(shown)) return shown;
    return {};
}

// A monitor wholly off the root window (RandR lets a client declare one at 30000, 30000 on a 1600 x 1200
// screen) would put the window where no pointer reaches it: it counts as no monitor, and the next one is
// taken, then the screen.
ScreenArea primaryMonitor(const MonitorLayout& layout) {
    const int rootW = layout.screenWidth, rootH = layout.screenHeight;
    if (layout.primary >= 0 && static_cast<std::size_t>(layout.primary) < layout.monitors.size()) {
        const ScreenArea primary = onRoot(layout.monitors[static_cast<std::size_t>(layout.primary)], rootW, rootH);
        if (hasSize(primary)) return primary;
    }
    if (const ScreenArea monitor = firstOnRoot(layout.monitors, rootW, rootH); hasSize(monitor)) return monitor;
    if (const ScreenArea head = firstOnRoot(layout.heads, rootW, rootH); hasSize(head)) return head;
    return {0, 0, std::max(rootW, 0), std::max(rootH, 0)};
}

}  // namespace

ScreenArea placementArea(const MonitorLayout& layout) {
    const ScreenArea monitor = primaryMonitor(layout);
    if (!layout.workArea || !hasSize(*layout.workArea)) return monitor;
    // The work area spans every monitor less the panels; a work area that misses the monitor (a stale one
    // from an earlier layout, or numbers past any screen) is not taken.
    const Edges m = edgesOf(monitor), w = edgesOf(*layout.workArea);
    const std::int64_t left = std::max(m.left, w.left), top = std::max(m.top, w.top);
    const std::int64_t right = std::min(m.right, w.right), bottom = std::min(m.bottom, w.bottom);
    if (right <= left || bottom <= top) return monitor;
    // Inside the monitor, which is inside the root window.
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

WindowPosition centreWindowIn(std::int16_t w, std::int16_t h, const ScreenArea& area) {
    // An area wider than 16 bits counts as 32767 wide: the window fits it all the same.
    const auto size16 = [](int size) { return static_cast<std::int16_t>(std::clamp(size, 0, INT16_MAX)); };
    WindowPosition position = centreWindow(w, h, size16(area.width), size16(area.height));
    if (!position.moved) return position;
    // A window's position is 16 bits on X: one that would lie past them is kept at the last one.
    const auto at = [](int corner, std::int16_t offset) {
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(std::int64_t{corner} + offset, INT16_MIN, INT16_MAX));
    };
    position.x = at(area.x, position.x);
    position.y = at(area.y, position.y);
    return position;
}

int faceScale(int dpi, int faceW, int faceH, int roomW, int roomH) {
    int scale = std::max(1, (dpi + DEFAULT_DPI / 2) / DEFAULT_DPI);
    while (scale > 1 && (faceW * scale > roomW || faceH * scale > roomH)) --scale;
    return scale;
}

}  // namespace zifferon
