// A fresh calculator for each shell test, with the pictures loaded and the front end's effects logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc_state.h"
#include "engine.h"
#include "shell.h"

namespace zifferon::testing {

struct ShellLog {
    int beeps = 0;
    int repaints = 0;
    std::vector<std::string> copied;  // what each copy handed to the clipboard
    std::vector<std::size_t> copiedLengths;
};

inline ShellLog shellLog;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCalc();
        shellLog = ShellLog{};
        ASSERT_EQ(loadPictures(), nullptr);
        withClipboard();
    }
    void TearDown() override { startShell(BackendEffects{}); }
    // The shell started again (the calculator as it is) with the logged effects, with or without a clipboard.
    static void withClipboard(bool clipboard = true) {
        ASSERT_EQ(startShell(BackendEffects{
                      .beep = [] { ++shellLog.beeps; },
                      .repaint = [] { ++shellLog.repaints; },
                      .putOnClipboard = clipboard ? +[](const char* text, std::size_t length) {
                          shellLog.copied.emplace_back(text);
                          shellLog.copiedLengths.push_back(length);
                      }
                                                  : nullptr,
                  }),
                  nullptr);
    }
    static void withoutClipboard() { withClipboard(false); }
    // Each byte is one key; a paint follows each key that asked for one, as in the window.
    void typeAndPaint(const std::string& keys) {
        for (unsigned char key : keys) {
            const int before = shellLog.repaints;
            handleKey(key);
            if (shellLog.repaints != before) paintWindow(canvas);
        }
    }
    Canvas canvas{};
};

}  // namespace zifferon::testing
