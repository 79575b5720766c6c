// The behaviour cases in the Windows window under Wine, on the session's screen: a fresh program for each
// case, typed and clicked through xdotool, the client's pixels (the whole face),
// the clipboard and the bells read from outside.
#include <gtest/gtest.h>

#include <fstream>

#include "window_cases.h"
#include "wine_session.h"

namespace {

using namespace wine_test;
using zifferon::cases::BehaviourCase;

constexpr milliseconds WINDOW_WAIT{20000};  // the first start also starts Wine's own services
constexpr milliseconds EXIT_WAIT{10000};

class BehaviourInTheWindowsWindow : public ::testing::TestWithParam<BehaviourCase> {
protected:
    void SetUp() override {
        std::string why;
        if (!joinSession(SESSION_DIR, why)) GTEST_SKIP() << why;
        ASSERT_TRUE(std::ifstream(WINDOWS_PROGRAM).good()) << WINDOWS_PROGRAM << " is missing";
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->connected()) << "cannot open the session's display";
    }
    void TearDown() override { stopProgram(program); }

    std::unique_ptr<XSession> x;
    Program program;
};

TEST_P(BehaviourInTheWindowsWindow, ShowsCopiesAndRings) {
    std::string log = std::string(LOG_DIR) + "/cases." + GetParam().name + ".log";
    std::remove(log.c_str());
    program = startProgram({"wine", WINDOWS_PROGRAM}, log);
    const Window window = program.pid > 0 ? x->windowOf(program.pid, WINDOW_WAIT) : None;
    ASSERT_NE(window, None) << "no window of PID " << program.pid << "; see " << log;
    int width = 0, height = 0;
    x->size(window, width, height);
    ASSERT_EQ(width, 125) << "the client area is not the face's width";
    ASSERT_EQ(height, 147) << "the client area is not the face's height";
    zifferon::cases::playAndCheck({x->x(), window}, GetParam());
    ASSERT_TRUE(x->x().closeThroughWindowManager(program.pid, window, EXIT_WAIT)) << "still running after Alt+F4";
    EXPECT_EQ(waitForExit(program, EXIT_WAIT), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourInTheWindowsWindow, ::testing::ValuesIn(zifferon::cases::behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
