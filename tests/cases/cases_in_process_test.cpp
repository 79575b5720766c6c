// The behaviour cases in-process through the shell: typed codes and presses at the face keys' middles,
// a paint after each key that asked for one as the window does, and the painted face compared with the
// expected one.
#include <gtest/gtest.h>

#include "behaviour_cases.h"
#include "keypad.h"
#include "reference_face.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

using cases::Action;
using cases::BehaviourCase;

class BehaviourInProcess : public ShellTest, public ::testing::WithParamInterface<BehaviourCase> {
protected:
    // A press is one key, and a paint follows when it asked for one.
    void pressAndPaint(int x, int y) {
        const int before = shellLog.repaints;
        hitTestKey(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        if (shellLog.repaints != before) paintWindow(canvas);
    }
};

TEST_P(BehaviourInProcess, ShowsCopiesAndRings) {
    const BehaviourCase& row = GetParam();
    paintWindow(canvas);  // the first paint after the window is shown
    for (const Action& action : row.actions) {
        if (action.kind == Action::TYPE) typeAndPaint(action.characters);
        if (action.kind == Action::PRESS) pressAndPaint(cases::keyX(action.column), cases::keyY(action.row));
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
