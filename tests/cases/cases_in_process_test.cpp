// The behaviour cases in-process through the shell as a backend sees it (shell.h): typed codes, presses
// at the face keys' middles, pasted texts and literal copies, a paint of the display after each that marked
// the window for one, and the painted face compared with the expected one.
#include <gtest/gtest.h>

#include "behaviour_cases.h"
#include "reference_face.h"
#include "shell.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

using cases::Action;
using cases::BehaviourCase;

class BehaviourInProcess : public ShellTest, public ::testing::WithParamInterface<BehaviourCase> {
protected:
    // One key, typed or pressed, then the paint it marked the window for, of the display alone as in the
    // windows.
    template <typename Key>
    void keyAndPaint(Key key) {
        const int before = shellLog.repaints;
        key();
        if (shellLog.repaints != before) paintWindow(canvas, PaintScope::Display);
    }
};

TEST_P(BehaviourInProcess, ShowsCopiesAndRings) {
    const BehaviourCase& row = GetParam();
    paintWindow(canvas);  // the first paint after the window is shown
    for (const Action& action : row.actions) {
        for (unsigned char code : action.kind == Action::TYPE ? action.characters : std::string()) {
            keyAndPaint([&] { typeKey(code); });
        }
        if (action.kind == Action::PRESS) {
            keyAndPaint([&] {
                pressAt(static_cast<std::int16_t>(cases::keyX(action.column)),
                        static_cast<std::int16_t>(cases::keyY(action.row)));
            });
        }
        if (action.kind == Action::PASTE) {
            keyAndPaint([&] { pasteText(action.characters.data(), action.characters.size()); });
        }
        if (action.kind == Action::PASTE_COPY) {
            ASSERT_FALSE(shellLog.copied.empty()) << "nothing was copied to paste";
            const std::string text = shellLog.copied.back();
            keyAndPaint([&] { pasteText(text.data(), text.size()); });
        }
        if (action.kind == Action::COPY_LITERAL) keyAndPaint([] { copyLiteral(); });
    }
    const reference::Picture expected =
        row.shown.lamps ? reference::withLamps(*row.shown.lamps) : reference::withLine(row.shown.line);
    reference::Picture painted;
    painted.pixels.assign(canvas.pixels.begin(), canvas.pixels.end());
    EXPECT_EQ(reference::describeDifference(expected, painted), "") << "the painted display";
    if (row.clipboard) {
        ASSERT_FALSE(shellLog.copied.empty()) << "nothing was copied";
        EXPECT_EQ(shellLog.copied.back(), *row.clipboard) << "the last copy";
    } else {
        EXPECT_TRUE(shellLog.copied.empty()) << "a case without a copy copied " << shellLog.copied.back();
    }
    EXPECT_EQ(shellLog.beeps, row.bells) << "bells rung";
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourInProcess, ::testing::ValuesIn(cases::behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::testing
