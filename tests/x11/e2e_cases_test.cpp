// The behaviour cases in the X11 window: one Xvfb with openbox for the suite, a fresh program for each case,
// typed and clicked through xdotool, the window's pixels, the clipboard and the bells read from outside.
#include <gtest/gtest.h>

#include <memory>

#include "window_cases.h"
#include "x_case_driver.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

using cases::BehaviourCase;

class BehaviourInTheX11Window : public ::testing::TestWithParam<BehaviourCase> {
protected:
    static void SetUpTestSuite() {
        missing = missingPrograms();
        if (missing.empty()) session = std::make_unique<XSession>();
    }
    static void TearDownTestSuite() { session.reset(); }
    void SetUp() override {
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    static inline std::string missing;
    static inline std::unique_ptr<XSession> session;
};

TEST_P(BehaviourInTheX11Window, ShowsCopiesAndRings) {
    window_support::XClient x(session->display());
    ASSERT_TRUE(x.connected());
    Child program = session->start({ZIFFERON});
    const Window window = x.windowOf(program.pid, milliseconds(30000));
    ASSERT_NE(window, None) << "no Zifferon window mapped";
    cases::XCaseDriver driver(x, window);
    cases::playAndCheck(driver, GetParam());
    session->stop(program);
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourInTheX11Window, ::testing::ValuesIn(cases::behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::e2e
