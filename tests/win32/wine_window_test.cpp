// The Windows program end to end under Wine, on the session's Xvfb screen with openbox: what Windows
// reports about the window from inside (the probe), what the X server sees of it (title, stacking, size),
// its close and its exit codes. What the keys show, copy and ring is in the behaviour cases
// (wine_cases_test.cpp), which the X11 window plays too.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "wine_fixture.h"

namespace {

using namespace wine_test;

std::string hex(long long value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

class WineTest : public WineFixture {
protected:
    std::vector<std::string> neededPrograms() const override { return {WINDOWS_PROGRAM, WINDOW_PROBE}; }
};

class WindowFromInside : public WineTest {
protected:
    Facts facts;

    void SetUp() override {
        WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        facts = runProbe({"wine", WINDOW_PROBE});
        ASSERT_EQ(facts["start"], "1") << "the window did not start";
    }

    long long number(const std::string& name) {
        EXPECT_TRUE(facts.count(name)) << "the probe did not report " << name;
        return facts.count(name) ? std::stoll(facts[name]) : -1;
    }
};

TEST_F(WindowFromInside, ClassIsRegisteredAsTabled) {
    EXPECT_NE(number("class.found"), 0);
    EXPECT_EQ(number("class.style"), 3) << "CS_VREDRAW | CS_HREDRAW, no CS_DBLCLKS";
    EXPECT_EQ(number("class.procedureIsMainWndProc"), 1);
    EXPECT_EQ(number("class.extraBytes"), 0);
    EXPECT_EQ(number("class.windowExtraBytes"), 0);
    EXPECT_EQ(number("class.background"), 6) << "COLOR_WINDOW + 1";
    EXPECT_EQ(number("class.hasIcon"), 1) << "the ZIFFERON icon of the resource script";
    EXPECT_EQ(number("class.arrowCursor"), 1);
    EXPECT_EQ(number("class.hasMenuName"), 0);
}

TEST_F(WindowFromInside, StylesOuterSizeAndCentredPlace) {
    constexpr long long VISIBLE = 0x10000000, CLIP_SIBLINGS = 0x04000000;  // the system adds both
    EXPECT_EQ(hex(number("window.style") & ~(VISIBLE | CLIP_SIBLINGS)), hex(0x00CA0000));
    EXPECT_EQ(number("window.style") & VISIBLE, VISIBLE) << "shown";
    EXPECT_EQ(number("window.exStyle") & 8, 8) << "WS_EX_TOPMOST";
    // The client area is exactly the face; the outer size is what the platform's frame adds to it.
    EXPECT_EQ(number("client.width"), FACE_WIDTH);
    EXPECT_EQ(number("client.height"), FACE_HEIGHT);
    EXPECT_EQ(number("window.width"), number("adjusted.width"));
    EXPECT_EQ(number("window.height"), number("adjusted.height"));
    // The session's 1024 x 768 screen fits the window on both axes; centred on its real outer size.
    EXPECT_EQ(number("window.left"), (number("metric.screenWidth") - number("window.width")) / 2);
    EXPECT_EQ(number("window.top"), (number("metric.screenHeight") - number("window.height")) / 2);
}

// A per-monitor-aware window told of a new dpi, with the rectangle Windows suggests (the window's size at
// the new dpi), takes the suggested place and the face's exact size at the new scale; 192 dpi is twice
// the face, 96 once.
TEST_F(WindowFromInside, DpiChangeRescalesAtTheSuggestedPlace) {
    EXPECT_EQ(number("dpi.scale"), 1) << "the session's desktop has 96 dpi";
    for (const auto& [dpi, scale] : {std::pair{192, 2}, std::pair{96, 1}}) {
        SCOPED_TRACE(dpi);
        const std::string name = "dpiChanged" + std::to_string(dpi);
        EXPECT_EQ(number(name + ".result"), 0);
        EXPECT_EQ(number(name + ".scale"), scale);
        EXPECT_EQ(number(name + ".client"), FACE_WIDTH * scale * 1000 + FACE_HEIGHT * scale) << "width * 1000 + height";
        EXPECT_EQ(number(name + ".left"), 0) << "not at the suggested place";
        EXPECT_EQ(number(name + ".top"), 0) << "not at the suggested place";
    }
}

// A WM_DPICHANGED no system sends (another program can send or post one) is ignored: no rectangle, a
// pointer into nowhere, a rectangle off every screen or of another size than the window takes at that
// dpi, or two different dpis. The window stays where it was, at scale 1.
TEST_F(WindowFromInside, MadeUpDpiChangesAreIgnored) {
    for (const char* made : {"null", "badPointer", "offScreen", "wrongSize", "twoDpis"}) {
        SCOPED_TRACE(made);
        const std::string name = std::string("dpiRefused.") + made;
        EXPECT_EQ(number(name + ".result"), 0);
        EXPECT_EQ(number(name + ".left"), 0) << "moved";
        EXPECT_EQ(number(name + ".top"), 0) << "moved";
        EXPECT_EQ(number(name + ".scale"), 1);
        EXPECT_EQ(number(name + ".client"), FACE_WIDTH * 1000 + FACE_HEIGHT) << "width * 1000 + height";
    }
}

TEST_F(WindowFromInside, SystemMenuHasNoSizeOrMaximize) {
    std::istringstream list(facts["menu.commands"]);
    std::vector<long long> commands;
    for (long long command; list >> command;) commands.push_back(command);
    const auto has = [&](long long command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    EXPECT_FALSE(has(0xF000)) << "SC_SIZE";
    EXPECT_FALSE(has(0xF030)) << "SC_MAXIMIZE";
    for (long long kept : {0xF120, 0xF010, 0xF020, 0xF060}) EXPECT_TRUE(has(kept)) << hex(kept) << " was removed";
}

TEST_F(WindowFromInside, BitmapsComeFromTheResourceScript) {
    EXPECT_EQ(facts["bitmap.face"], "1 125 147");
    EXPECT_EQ(facts["bitmap.glyphs"], "1 145 7");
    EXPECT_EQ(facts["bitmap.lamps"], "1 2 7");
}

TEST_F(WindowFromInside, PaintReturnsZeroSecondStartFailsDestroyQuitsWithZero) {
    EXPECT_EQ(number("paint.result"), 0);
    EXPECT_EQ(number("secondStart"), 0) << "the class is registered already, so registration fails";
    EXPECT_EQ(number("secondStart.keptWindow"), 1);
    EXPECT_EQ(facts["secondStart.reason"], "cannot register the window class") << "the reason WinMain shows";
    EXPECT_EQ(number("quit.code"), 0);
}

class WineWindow : public WineTest {};

TEST_F(WineWindow, TitleTopmostAndClientSizeAsWindowsReportsIt) {
    Facts facts = runProbe({"wine", WINDOW_PROBE});
    ASSERT_TRUE(facts.count("client.width") && facts.count("client.height"));

    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    EXPECT_EQ(x->textProperty(window, "WM_NAME"), "Zifferon");
    EXPECT_EQ(x->textProperty(window, "_NET_WM_NAME"), "Zifferon");
    const std::vector<std::string> state = x->atomListProperty(window, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end()) << "not topmost";
    int width = 0, height = 0;
    x->size(window, width, height);
    EXPECT_EQ(std::to_string(width), facts["client.width"]);
    EXPECT_EQ(std::to_string(height), facts["client.height"]);
    closeWithAltF4(program, window);
}

TEST_F(WineWindow, AltF4EndsTheProcessWithExitCodeZero) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    closeWithAltF4(program, window);
    EXPECT_FALSE(x->exists(window)) << "the window is still there";
}

TEST_F(WineWindow, FailedStartEndsWithExitCodeOne) {
    // Without a display Wine cannot create the window, so the start fails after the class is registered;
    // Wine's own diagnostic shows that it was the creation that failed.
    Program& program = start({"env", "-u", "DISPLAY", "WINEDEBUG=err+winediag", "wine", WINDOWS_PROGRAM});
    EXPECT_EQ(waitForExit(program, WINDOW_WAIT), std::optional<int>(1));
    const std::string said = readFile(logPath());
    EXPECT_NE(said.find("nodrv_CreateWindow"), std::string::npos) << said;
}

}  // namespace
