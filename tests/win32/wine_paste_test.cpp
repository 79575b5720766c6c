// The paste of the Windows window where it is Wine's own: Wine asks the X clipboard's owner for the text
// itself, so an owner that never answers is Wine's wait, and the paste must end refused with one bell
// and keep the keys typed meanwhile. What a paste reads out of a text is in the behaviour cases.
#include <gtest/gtest.h>

#include <thread>

#include "reference_face.h"
#include "wine_fixture.h"

namespace {

using namespace wine_test;

constexpr milliseconds SHOW_WAIT{30000};  // for a picture, bells or a request to arrive on a busy machine
constexpr milliseconds QUIET_TIME{300};   // no further bell within this time counts as none

class WinePaste : public WineFixture {
protected:
    std::vector<std::string> neededPrograms() const override { return {WINDOWS_PROGRAM, PROGRAM_PROBE}; }
};

TEST_F(WinePaste, AnOwnerThatNeverAnswersIsRefusedWithOneBellAndTheKeysGoOn) {
    // Wine gives up on the silent owner only after its own wait, and a paste before then reads what the
    // clipboard held: a text that is no number, so that this too can only be refused.
    ASSERT_EQ(runProbe({"wine", PROGRAM_PROBE, "set-clipboard", "6e6f6e65"})["placed"], "1");  // "none"
    start({SELECTION_OWNER, "CLIPBOARD", "silent"});
    ASSERT_TRUE(zifferon::window_support::waitUntil(
        [&] { return readFile(logPath()).find("ready\n") != std::string::npos; }, SHOW_WAIT))
        << "the silent owner did not take the clipboard";
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    zifferon::window_support::XClient& client = x->x();
    // Wine learns of a new X clipboard owner through its own clipboard thread, which asks the owner for its
    // targets once it has; until then a paste reads what Wine took from the owner before.
    ASSERT_TRUE(zifferon::window_support::waitUntil(
        [&] { return readFile(logPath()).find("asked ") != std::string::npos; }, SHOW_WAIT))
        << "Wine never asked the new owner";
    ASSERT_TRUE(client.activate(window)) << "the window does not take the keys";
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
