// The Windows window's paints under Wine: after the first paint a key's paint reaches the X window as the glyph
// cells' row alone (x 6 to 94, y 6 to 12 of the client area), for the cells and the lamps alike; and characters
// queued together are painted once (the probe in probe/paint_probe.cpp counts the announcements that follow
// each paint). What the keys show is in the behaviour cases.
#include <gtest/gtest.h>

#include <vector>

#include "reference_face.h"
#include "wine_fixture.h"

namespace {

using namespace wine_test;
using zifferon::window_support::XClient;

constexpr milliseconds SHOW_WAIT{20000};  // for a picture to arrive on a busy machine

class WinePaint : public WineFixture {
protected:
    std::vector<std::string> neededPrograms() const override { return {WINDOWS_PROGRAM, PAINT_PROBE}; }
    // Waits until the window shows expected; the last difference, "" once it does.
    std::string waitFor(Window window, const zifferon::reference::Picture& expected) {
        std::string difference = "no capture";
        zifferon::window_support::waitUntil(
            [&] {
                const zifferon::window_support::Shot shot = x->x().capture(window);
                if (!shot.ok) return false;
                difference = zifferon::reference::describeDifference(expected, shot.picture, 1, shot.precision);
                return difference.empty();
            },
            SHOW_WAIT);
        return difference;
    }
};

TEST_F(WinePaint, KeysPaintOnlyTheDisplay) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    ASSERT_EQ(waitFor(window, zifferon::reference::face()), "");
    XClient& client = x->x();
    client.activate(window);
    ASSERT_TRUE(client.watchPaints(window));
    struct Step {
        const char* keys;
        zifferon::reference::Picture shown;
    };
    const Step steps[] = {
        {"8", zifferon::reference::withLine("              8")},
        {"B", zifferon::reference::withLamps(8)},
        {"~", zifferon::reference::withLamps(0xFFFFFFF7u)},
        {"D", zifferon::reference::withLine("  4,294,967,287")},
        {"_", zifferon::reference::withLine(" -4,294,967,287")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(client.type(step.keys));
        ASSERT_EQ(waitFor(window, step.shown), "");
    }
    const XClient::Area cellsRow{6, 6, 89, 7};
    const std::vector<XClient::Area> painted = client.paintAreas();
    EXPECT_EQ(painted.size(), std::size(steps)) << "one paint for each key";
    for (const XClient::Area& area : painted) EXPECT_EQ(area, cellsRow);
    closeWithAltF4(program, window);
}

// Characters that wait in the queue are all handled before one paint, also where the last of them could be
// painted as soon as it is handled: the display is announced once for them, as once for a single key.
TEST_F(WinePaint, QueuedCharactersArePaintedOnce) {
    Facts facts = runProbe({"wine", PAINT_PROBE});
    ASSERT_EQ(facts["start"], "1");
    ASSERT_EQ(facts["hooked"], "1");
    EXPECT_EQ(facts["announced.one"], "1");
    EXPECT_EQ(facts["announced.burst"], "1");
}

}  // namespace
