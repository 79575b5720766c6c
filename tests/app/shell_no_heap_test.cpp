// Presses, paints and copies must not touch the heap once the pictures are loaded: every C++ allocation
// is counted, and a session of presses with a paint after each leaves the count where it was.
#include <gtest/gtest.h>

#include "calc_state.h"
#include "count_allocations.h"
#include "shell.h"

namespace {

bool repaintAsked = false;
std::size_t copies = 0;
zifferon::Canvas canvas;

TEST(ShellPath, PressesPaintsAndCopiesAllocateNothing) {
    using namespace zifferon;
    resetCalc();
    ASSERT_EQ(startShell(BackendEffects{.beep = nullptr,
                                        .markForPaint = [] { repaintAsked = true; },
                                        .putOnClipboard = [](const char*, std::size_t) { ++copies; }}),
              nullptr);
    // (x, y) of 7, 8, ×, 9, =, the display, BIN, the display, DEC
    const std::int16_t presses[][2] = {{40, 90}, {60, 90}, {110, 75}, {80, 90}, {110, 130},
                                       {50, 10}, {80, 25}, {50, 10}, {10, 25}};
    const std::size_t before = allocationCount();
    for (const auto& press : presses) {
        repaintAsked = false;
        pressAt(press[0], press[1]);
        if (repaintAsked) paintWindow(canvas);
    }
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(copies, 2u);
    EXPECT_EQ(calc.current, 78.0 * 9);
}

}  // namespace
