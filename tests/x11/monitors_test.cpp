// Where the window opens on a desktop of two monitors side by side, 1920 x 1080 each (an Xephyr with two
// screens joined by Xinerama): centred on the primary one, as the monitors RandR lists say or, without
// RandR, as Xinerama's first head says; inside the work area the window manager gives; with its position
// flagged as the program's choice, not the user's. No window manager runs, so the window stays where the
// program puts it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

const milliseconds DEADLINE(20000);
constexpr int WIDTH = 125, HEIGHT = 147;

class MonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms({"Xephyr"}); !missing.empty()) GTEST_SKIP() << missing;
    }

    void startServer(bool randr) {
        session = std::make_unique<XSession>(
            ServerOptions{.windowManager = false, .monitors = {{1920, 1080}, {1920, 1080}}, .randr = randr});
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    void run(const std::vector<std::string>& argv) {
        const Finished done = session->run(argv, DEADLINE);
        ASSERT_EQ(done.code, 0) << argv[0] << ": " << done.err;
    }

    // Starts the program and returns its window's top-left corner on the root window once it is mapped.
    void startCalculator(int& left, int& top) {
        program = session->start({ZIFFERON});
        window = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(window, 0u) << "no Zifferon window mapped";
        Window child;
        XTranslateCoordinates(x->raw(), window, DefaultRootWindow(x->raw()), 0, 0, &left, &top, &child);
    }

    void expectProgramPosition() {
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(x->raw(), window, &hints, &supplied));
        EXPECT_TRUE(hints.flags & PPosition) << "the position is not flagged as the program's";
        EXPECT_FALSE(hints.flags & USPosition) << "the position is flagged as the user's";
    }

    // Plays a window manager that announces itself and gives one work area per desktop, 32-bit items as
    // the server keeps them; it answers no frame request, so the program places the window without a frame.
    void announceWorkAreas(const std::vector<unsigned long>& areas, long currentDesktop = -1) {
        Display* d = x->raw();
        const Window check = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
        std::vector<long> items(areas.begin(), areas.end());
        XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        if (currentDesktop >= 0) {
            XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&currentDesktop), 1);
        }
        XSync(d, False);
    }

    // The window lies wholly on the 3840 x 1080 root window, where a pointer reaches it.
    void expectOnTheRoot(int left, int top) {
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(left + WIDTH, 3840);
        EXPECT_LE(top + HEIGHT, 1080);
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<XClient> x;
    Child program;
    Window window = None;
};

// Xinerama alone tells of the two heads: the first is the primary one.
TEST_F(MonitorsTest, CentresOnXineramasFirstHeadWithoutRandr) {
    startServer(false);
    int left = -1, top = -1;
    startCalculator(left, top);
    EXPECT_EQ(left, (1920 - WIDTH) / 2) << "the whole 3840 x 1080 screen would give " << (3840 - WIDTH) / 2;
    EXPECT_EQ(top, (1080 - HEIGHT) / 2);
    expectProgramPosition();
}

// RandR's monitors decide before Xinerama's heads: the right-hand one is the primary monitor.
TEST_F(MonitorsTest, CentresOnRandrsPrimaryMonitor) {
    startServer(true);
    run({"xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "default"});
    run({"xrandr", "--setmonitor", "*right", "1920/508x1080/286+1920+0", "none"});
    int left = -1, top = -1;
    startCalculator(left, top);
    EXPECT_EQ(left, 1920 + (1920 - WIDTH) / 2);
    EXPECT_EQ(top, (1080 - HEIGHT) / 2);
    expectProgramPosition();
}

// A window manager's work area (here panels of 100 pixels at the top and 80 at the bottom) narrows the
// primary monitor to what it leaves free. The test plays the window manager that announces itself and
// sets the work area; it answers no frame request, so the program places the window without a frame.
TEST_F(MonitorsTest, CentresInsideTheWorkArea) {
    startServer(true);
    run({"xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "default"});
    run({"xrandr", "--setmonitor", "*right", "1920/508x1080/286+1920+0", "none"});
    announceWorkAreas({0, 100, 3840, 900});
    int left = -1, top = -1;
    startCalculator(left, top);
    EXPECT_EQ(left, 1920 + (1920 - WIDTH) / 2);
    EXPECT_EQ(top, 100 + (900 - HEIGHT) / 2);
}

// Desktop 1 is the current one: its work area (panels of 200 at the top) counts, not desktop 0's (100).
TEST_F(MonitorsTest, CentresInTheCurrentDesktopsWorkArea) {
    startServer(true);
    run({"xrandr", "--setmonitor", "*left", "1920/508x1080/286+0+0", "default"});
    announceWorkAreas({0, 100, 3840, 900, 0, 200, 3840, 800}, 1);
    int left = -1, top = -1;
    startCalculator(left, top);
    EXPECT_EQ(left, (1920 - WIDTH) / 2);
    EXPECT_EQ(top, 200 + (800 - HEIGHT) / 2) << "desktop 0's work area would give " << 100 + (900 - HEIGHT) / 2;
}

struct Hostile {
    const char* name;
    const char* geometry;                 // a primary monitor for xrandr --setmonitor, or nullptr
    std::vector<unsigned long> workArea;  // or empty
    int left, top;                        // where the window must then be
};

void PrintTo(const Hostile& row, std::ostream* out) { *out << row.name; }

class HostileDesktop : public MonitorsTest, public ::testing::WithParamInterface<Hostile> {};

// Numbers no sane desktop gives, as any client may set them: a primary monitor far off the root window or
// at the edge of 16 bits is no monitor (the screen's own left one is taken), and a work area whose sums pass
// 32 bits is no work area. The window opens, on the root window, centred as without them.
TEST_P(HostileDesktop, LeavesTheWindowOnTheRoot) {
    const Hostile& row = GetParam();
    startServer(true);
    run({"xrandr", "--setmonitor", "left", "1920/508x1080/286+0+0", "default"});
    if (row.geometry) run({"xrandr", "--setmonitor", "*far", row.geometry, "none"});
    if (!row.workArea.empty()) announceWorkAreas(row.workArea);
    int left = -1, top = -1;
    startCalculator(left, top);
    expectOnTheRoot(left, top);
    EXPECT_EQ(left, row.left);
    EXPECT_EQ(top, row.top);
}

const int CENTRED_LEFT = (1920 - WIDTH) / 2, CENTRED_TOP = (1080 - HEIGHT) / 2;
const Hostile HOSTILE[] = {
    {"MonitorFarOffTheRoot", "3000/0x3000/0+30000+30000", {}, CENTRED_LEFT, CENTRED_TOP},
    {"MonitorAtTheEdgeOfSixteenBits", "3000/0x1080/0+32000+0", {}, CENTRED_LEFT, CENTRED_TOP},
    {"MonitorHalfOffTheRoot", "1000/0x1000/0+3340+580", {}, 3340 + (500 - WIDTH) / 2, 580 + (500 - HEIGHT) / 2},
    {"WorkAreaPastAnyScreen", nullptr, {2000000000, 0, 2000000000, 100}, CENTRED_LEFT, CENTRED_TOP},
    {"WorkAreaOfLargestNumbers", nullptr, {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}, CENTRED_LEFT, CENTRED_TOP},
    {"WorkAreaOfNegativeSizes", nullptr, {0x80000000, 0x80000000, 0xffffffff, 0xffffffff}, CENTRED_LEFT, CENTRED_TOP},
};

INSTANTIATE_TEST_SUITE_P(Numbers, HostileDesktop, ::testing::ValuesIn(HOSTILE),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::e2e
