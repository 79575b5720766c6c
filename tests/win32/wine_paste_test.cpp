// The paste of the Windows window where it is Wine's own: Wine asks the X clipboard's owner for the text
// itself, so an owner that never answers is Wine's wait, and the paste must end refused with one bell
// and keep the keys typed meanwhile. What a paste reads out of a text is in the behaviour cases.
#include <gtest/gtest.h>

#include <thread>

#include "reference_face.h"
#include "wine_fixture.h"

namespace {

using namespace wine_test;

constexpr milliseconds SHOW_WAIT{5000};  // for a picture or bells to arrive
constexpr milliseconds QUIET_TIME{300};  // no further bell within this time counts as none
constexpr milliseconds WINE_NOTICES{1500};

class WinePaste : public WineFixture {};

TEST_F(WinePaste, AnOwnerThatNeverAnswersIsRefusedWithOneBellAndTheKeysGoOn) {
    start({SELECTION_OWNER, "CLIPBOARD", "silent"});
    ASSERT_TRUE(zifferon::window_support::waitUntil(
        [&] { return readFile(logPath()).find("ready\n") != std::string::npos; }, SHOW_WAIT))
        << "the silent owner did not take the clipboard";
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    zifferon::window_support::XClient& client = x->x();
    // Wine learns of a new X clipboard owner through its own clipboard thread, which lags behind on a busy
    // machine; until then a paste reads what Wine took from the owner before.
    std::this_thread::sleep_for(WINE_NOTICES);
    client.activate(window);
    const int before = client.bells();
    ASSERT_TRUE(client.type("7"));
    ASSERT_TRUE(client.key("ctrl+v"));
    ASSERT_TRUE(client.type("9"));

    const zifferon::reference::Picture expected = zifferon::reference::withLine("             79");
    std::string difference = "no capture";
    zifferon::window_support::waitUntil(
        [&] {
            const zifferon::window_support::Shot shot = client.capture(window);
            if (!shot.ok) return false;
            difference = zifferon::reference::describeDifference(expected, shot.picture, 1, shot.precision);
            return difference.empty();
        },
        SHOW_WAIT);
    EXPECT_EQ(difference, "") << "the 7 and the 9 around the refused paste";
    zifferon::window_support::waitUntil([&] { return client.bells() - before >= 1; }, SHOW_WAIT);
    std::this_thread::sleep_for(QUIET_TIME);
    EXPECT_EQ(client.bells() - before, 1) << "bells rung";
    closeWithAltF4(program, window);
}

}  // namespace
