// The behaviour cases in the browser page: one browser for the run (Chromium or Firefox, ZIFFERON_BROWSER) at
// the device pixel ratio that ZIFFERON_PAGE_RATIO names (1, 1.5, 2 or 3, one test each), the page loaded
// afresh for each case under its Content-Security-Policy, typed and clicked through the browser's input
// events, its screenshot, the clipboard and the bells read back. Without the node modules or the browser
// the cases are skipped, saying which is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "page_case_driver.h"
#include "window_cases.h"

namespace zifferon::cases {
namespace {

// The face scale of each ratio the tests run at: the nearest whole scale, 1.5 rounding up.
struct RatioScale {
    const char* ratio;
    int scale;
};
constexpr RatioScale SCALES[] = {{"1", 1}, {"1.5", 2}, {"2", 2}, {"3", 3}};

int expectedScale(const std::string& ratio) {
    for (const RatioScale& known : SCALES) {
        if (ratio == known.ratio) return known.scale;
    }
    return 0;
}

std::string ratioOfRun() {
    const char* ratio = std::getenv("ZIFFERON_PAGE_RATIO");
    return ratio ? ratio : "1";
}

class BehaviourInThePage : public ::testing::TestWithParam<BehaviourCase> {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(std::filesystem::path(NODE_PATH) / "puppeteer-core")) {
            skip = "the page tests' node modules are not installed (" NODE_PATH ")";
            return;
        }
        driver = std::make_unique<PageCaseDriver>(PAGE_DRIVER, NODE_PATH, PAGE_FOLDER, ratioOfRun());
        skip = driver->skipReason();
    }
    static void TearDownTestSuite() { driver.reset(); }
    static inline std::unique_ptr<PageCaseDriver> driver;
    static inline std::string skip;
};

TEST_P(BehaviourInThePage, ShowsCopiesAndRings) {
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(driver->started()) << driver->failure();
    ASSERT_TRUE(driver->open()) << driver->failure();
    ASSERT_EQ(driver->scale(), expectedScale(ratioOfRun())) << "the face scale at ratio " << ratioOfRun();
    playAndCheck(*driver, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourInThePage, ::testing::ValuesIn(behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::cases
