// Presses, paints and copies must not touch the heap once the pictures are loaded: every C++ allocation
// is counted, and a session of presses with a paint after each leaves the count where it was.
#include <gtest/gtest.h>

#include <cstring>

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
    ASSERT_EQ(loadPictures(), nullptr);
    ASSERT_EQ(startShell(BackendEffects{.beep = nullptr,
                                        .repaint = [] { repaintAsked = true; },
                                        .putOnClipboard = [](const char*, std::size_t) { ++copies; }}),
              nullptr);
    // (x, y) of 7, 8, ×, 9, =, the display, BIN, the display, DEC
    const std::int16_t presses[][2] = {{40, 90}, {60, 90}, {110, 75}, {80, 90}, {110, 130},
                                       {50, 10}, {80, 25}, {50, 10},  {10, 25}};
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

// A paste reads its text, types its keys and restores the state it copied, and a literal copy strips its
// commas, all without the heap.
TEST(ShellPath, PastesAndLiteralCopiesAllocateNothing) {
    using namespace zifferon;
    resetCalc();
    static int beeps = 0;
    static std::size_t literals = 0;
    ASSERT_EQ(startShell(BackendEffects{.beep = [] { ++beeps; },
                                        .repaint = nullptr,
                                        .putOnClipboard = [](const char*, std::size_t) { ++literals; }}),
              nullptr);
    const char* texts[] = {"12", " -0xFFFF,FFFF\n", "1,5", "9.9999998E+15", "1\u00A0234u", "0b101"};
    const std::size_t before = allocationCount();
    for (const char* text : texts) {
        pasteText(text, std::strlen(text));
        copyLiteral();
    }
    EXPECT_EQ(allocationCount(), before);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(literals, 6u);
    EXPECT_EQ(calc.current, 5.0);
}

// A screen reader's presses by index, its hit tests, the spoken display, the announcement and the details
// after each paint, in every mode.
TEST(ShellPath, AccessiblePressesAndSpokenTextAllocateNothing) {
    using namespace zifferon;
    resetCalc();
    ASSERT_EQ(startShell(BackendEffects{.beep = nullptr, .repaint = [] { repaintAsked = true; }}), nullptr);
    // 7, 8, divide, 0, equals (Error), clear all, HEX, 2, 5, 5, change sign, OCT, BIN
    const int presses[] = {22, 23, 15, 37, 35, 0, 2, 33, 28, 28, 39, 3, 4};
    std::size_t spokenBytes = 0;
    const std::size_t before = allocationCount();
    for (const int index : presses) {
        repaintAsked = false;
        pressAccessibleKey(accessibleKeyAt(ACCESSIBLE_KEYS[static_cast<std::size_t>(index)].face.x,
                                           ACCESSIBLE_KEYS[static_cast<std::size_t>(index)].face.y));
        if (repaintAsked) paintWindow(canvas);
        spokenBytes += spokenDisplay().length + takeAnnouncement().length + spokenDetails().length;
    }
    EXPECT_EQ(allocationCount(), before);
    EXPECT_GT(spokenBytes, 0u);
    EXPECT_EQ(calc.bitPattern, 0xFFFFFDABu);  // -0x255 in binary
}

}  // namespace
