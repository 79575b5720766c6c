// Plays a behaviour case on a real window seen through the tests' own X connection (the X11 window, or the
// Windows window under Wine) and checks it as a person would: the window's picture against the face with
// the expected line or lamps (told as differing cells and lamps), the clipboard under each target, and the
// bells rung. The caller starts and ends the program.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "behaviour_cases.h"
#include "x_client.h"

namespace zifferon::cases {

struct WindowUnderTest {
    window_support::XClient& x;
    Window window;
    int scale = 1;  // face pixels to window pixels
    // X targets the clipboard text is read back under.
    std::vector<std::string> targets = {"UTF8_STRING", "STRING"};
};

// Runs the case's actions on the window and checks what follows with gtest's EXPECTs.
void playAndCheck(const WindowUnderTest& under, const BehaviourCase& row);

}  // namespace zifferon::cases
