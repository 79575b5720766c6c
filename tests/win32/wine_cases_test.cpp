// The behaviour cases in the Windows window under Wine, on the session's screen: a fresh program for each
// case, typed and clicked through xdotool, the client's pixels (the whole face),
// the clipboard and the bells read from outside.
#include <gtest/gtest.h>

#include "window_cases.h"
#include "wine_fixture.h"
#include "x_case_driver.h"

namespace {

using namespace wine_test;
using zifferon::cases::BehaviourCase;

class BehaviourInTheWindowsWindow : public WineFixture, public ::testing::WithParamInterface<BehaviourCase> {};

TEST_P(BehaviourInTheWindowsWindow, ShowsCopiesAndRings) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    int width = 0, height = 0;
    x->size(window, width, height);
    ASSERT_EQ(width, FACE_WIDTH) << "the client area is not the face's width";
    ASSERT_EQ(height, FACE_HEIGHT) << "the client area is not the face's height";
    zifferon::cases::XCaseDriver driver(x->x(), window);
    zifferon::cases::playAndCheck(driver, GetParam());
    closeWithAltF4(program, window);
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourInTheWindowsWindow, ::testing::ValuesIn(zifferon::cases::behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
