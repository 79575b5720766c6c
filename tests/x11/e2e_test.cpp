// Zifferon in a real X server with openbox, driven from outside as a person would: xdotool types and
// clicks, the tests' own X connection reads the window's pixels, its icon and counts its paints, xclip reads
// the clipboard, xprop reads what the window tells the window manager, and a clipboard manager of the
// tests' keeps the clipboard. What the keys show, copy and ring is in the behaviour cases
// (e2e_cases_test.cpp); these are the window's own matters.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "embedded_resources.h"
#include "reference_face.h"
#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
// A bound for waits that end on an event, only for when it never comes: long enough for a busy machine.
const milliseconds DEADLINE(30000);

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class ZifferonTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
        makeSession(24);
    }
    void makeSession(int depth) {
        x.reset();
        session = std::make_unique<XSession>(true, true, depth);
        x = std::make_unique<window_support::XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    // Starts the program and waits until its window is mapped and shows the blank face.
    void startCalculator() {
        program = session->start({ZIFFERON});
        windowId = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(windowId, 0u) << "no Zifferon window mapped";
        window = std::to_string(windowId);
        expectPicture(reference::scaled(reference::face(), scale));
        x->activate(windowId);
    }

    // Waits until the window shows expected exactly; on the deadline reports the last difference.
    void expectPicture(const reference::Picture& expected) {
        std::string difference = "no capture";
        waitUntil(
            [&] {
                const window_support::Shot shot = x->capture(windowId);
                if (!shot.ok) return false;
                difference = reference::describeDifference(expected, shot.picture, scale, shot.precision);
                return difference.empty();
            },
            DEADLINE);
        EXPECT_EQ(difference, "");
    }

    void type(const std::string& keys) {
        const Finished typed = session->run({"xdotool", "type", "--delay", "15", "--", keys}, DEADLINE);
        ASSERT_EQ(typed.code, 0) << typed.err;
    }

    void key(const std::string& name) { ASSERT_EQ(session->run({"xdotool", "key", name}, DEADLINE).code, 0); }

    // A press of button at face position (x, y), which the window shows scale times larger.
    void click(int x, int y, int button) {
        const Finished clicked =
            session->run({"xdotool", "mousemove", "--window", window, std::to_string(x * scale + scale / 2),
                          std::to_string(y * scale + scale / 2), "click", std::to_string(button)},
                         DEADLINE);
        ASSERT_EQ(clicked.code, 0) << clicked.err;
    }

    // Waits until the clipboard offers text as target (STRING, UTF8_STRING).
    void expectClipboard(const std::string& target, const std::string& text) {
        std::string last;
        waitUntil(
            [&] {
                last = session->run({"xclip", "-o", "-selection", "clipboard", "-t", target}, DEADLINE).out;
                return last == text;
            },
            DEADLINE);
        EXPECT_EQ(last, text) << "as " << target;
    }

    std::string windowProperties() { return session->run({"xprop", "-id", window}, DEADLINE).out; }

    // After the first paint a key's paint sends the glyph cells' row alone (x 6 to 94, y 6 to 12 of the face
    // times the scale): one drawing request for each paint, for the cells and the lamps alike.
    void expectKeysToPaintOnlyTheDisplay() {
        ASSERT_TRUE(x->watchPaints(windowId));
        struct Step {
            const char* keys;
            reference::Picture shown;
        };
        const Step steps[] = {
            {"8", reference::withLine("              8")}, {"B", reference::withLamps(8)},
            {"~", reference::withLamps(0xFFFFFFF7u)},      {"D", reference::withLine("  4,294,967,287")},
            {"_", reference::withLine(" -4,294,967,287")},
        };
        for (const Step& step : steps) {
            type(step.keys);
            expectPicture(reference::scaled(step.shown, scale));
        }
        const XClient::Area cellsRow{6 * scale, 6 * scale, 89 * scale, 7 * scale};
        const std::vector<XClient::Area> painted = x->paintAreas();
        EXPECT_EQ(painted.size(), std::size(steps)) << "one paint for each key";
        for (const XClient::Area& area : painted) {
            EXPECT_EQ(area, cellsRow);
        }
    }

    // Closes through the window manager and collects the program's end.
    Finished closeThroughWindowManager() {
        EXPECT_TRUE(x->closeThroughWindowManager(program.pid, windowId, DEADLINE)) << "still running after Alt+F4";
        return session->wait(program, DEADLINE);
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<window_support::XClient> x;
    Child program;
    unsigned long windowId = 0;
    std::string window;
    int scale = 1;
};

TEST_F(ZifferonTest, StartsCentredWithTheBlankFace) {
    startCalculator();
    // The outer frame ends up centred: its top-left corner is half the leftover screen from the edges. The
    // frame the window manager announced before the map may be an estimate, so the check waits for the
    // program to follow the frame really drawn.
    long left = 0, right = 0, top = 0, bottom = 0;
    int x = -1, y = -1;
    std::string geometry;
    waitUntil(
        [&] {
            const std::string properties = windowProperties();
            const std::size_t extents = properties.find("_NET_FRAME_EXTENTS(CARDINAL) = ");
            if (extents == std::string::npos) return false;
            std::sscanf(properties.c_str() + extents, "_NET_FRAME_EXTENTS(CARDINAL) = %ld, %ld, %ld, %ld", &left,
                        &right, &top, &bottom);
            geometry = session->run({"xwininfo", "-id", window}, DEADLINE).out;
            std::sscanf(geometry.c_str() + geometry.find("Absolute upper-left X:"), "Absolute upper-left X: %d", &x);
            std::sscanf(geometry.c_str() + geometry.find("Absolute upper-left Y:"), "Absolute upper-left Y: %d", &y);
            return x - left == (SCREEN_WIDTH - (125 + left + right)) / 2 &&
                   y - top == (SCREEN_HEIGHT - (147 + top + bottom)) / 2;
        },
        DEADLINE);
    EXPECT_EQ(x - left, (SCREEN_WIDTH - (125 + left + right)) / 2);
    EXPECT_EQ(y - top, (SCREEN_HEIGHT - (147 + top + bottom)) / 2);
    EXPECT_GT(top, 0) << "openbox draws a title bar";
    EXPECT_NE(geometry.find("Width: 125\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 147\n"), std::string::npos) << geometry;
}

TEST_F(ZifferonTest, TellsTheWindowManagerWhatItIs) {
    startCalculator();
    const std::string properties = windowProperties();
    for (const char* expected :
         {"WM_NAME(STRING) = \"Zifferon\"", "_NET_WM_NAME(UTF8_STRING) = \"Zifferon\"",
          "WM_CLASS(STRING) = \"zifferon\", \"Zifferon\"", "program specified minimum size: 125 by 147",
          "program specified maximum size: 125 by 147", "Icon (32 x 32)",
          "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
          "_NET_WM_ACTION_MOVE"}) {
        EXPECT_NE(properties.find(expected), std::string::npos) << expected << "\n" << properties;
    }
    const std::size_t state = properties.find("_NET_WM_STATE(ATOM) = ");
    ASSERT_NE(state, std::string::npos) << properties;
    EXPECT_NE(firstLine(properties.substr(state)).find("_NET_WM_STATE_ABOVE"), std::string::npos);
    const std::size_t actions = properties.find("_NET_WM_ALLOWED_ACTIONS(ATOM) = ");
    ASSERT_NE(actions, std::string::npos) << properties;
    const std::string allowed = firstLine(properties.substr(actions));
    for (const char* forbidden :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
        EXPECT_EQ(allowed.find(forbidden), std::string::npos) << allowed;
    }
    const std::size_t pid = properties.find("_NET_WM_PID(CARDINAL) = ");
    ASSERT_NE(pid, std::string::npos);
    EXPECT_EQ(firstLine(properties.substr(pid + 24)), std::to_string(program.pid));
}

// _NET_WM_ICON holds the icon at each of sizes, in that order, each its width, height and ARGB pixels, top
// row first; the icon's masked pixels are transparent, the others opaque.
void expectIcons(const std::vector<unsigned long>& property, const std::vector<int>& sizes) {
    std::vector<int> found;
    std::size_t at = 0;
    while (at + 2 <= property.size()) {
        const auto size = static_cast<int>(property[at]);
        ASSERT_EQ(property[at + 1], property[at]) << "a square icon";
        ASSERT_LE(at + 2 + static_cast<std::size_t>(size * size), property.size());
        found.push_back(size);
        Image expected;
        ASSERT_TRUE(decodeIco(ICON_ICO.data, ICON_ICO.size, expected, size)) << "no icon of " << size;
        int differing = 0, transparent = 0;
        std::string first;
        for (int i = 0; i < size * size; ++i) {
            const unsigned long got = property[at + 2 + static_cast<std::size_t>(i)];
            if ((got >> 24) == 0) ++transparent;
            if (got == expected.pixels[static_cast<std::size_t>(i)]) continue;
            if (differing++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "first at (%d,%d): expected %08X, got %08lX", i % size, i / size,
                              expected.pixels[static_cast<std::size_t>(i)], got);
                first = text;
            }
        }
        EXPECT_EQ(differing, 0) << size << " x " << size << ": " << first;
        EXPECT_GT(transparent, 0) << "the mask of the " << size << " x " << size << " icon is lost";
        EXPECT_LT(transparent, size * size);
        at += 2 + static_cast<std::size_t>(size * size);
    }
    EXPECT_EQ(at, property.size());
    EXPECT_EQ(found, sizes);
}

TEST_F(ZifferonTest, IconPropertyCarriesTheIconsPixels) {
    startCalculator();
    expectIcons(x->cardinalProperty(windowId, "_NET_WM_ICON"), {16, 32, 48});
}

TEST_F(ZifferonTest, SixteenBitScreenShowsTheFaceInItsColours) {
    makeSession(16);
    startCalculator();  // the blank face, each colour cut to the screen's 5, 6 and 5 bits
    const window_support::Shot shot = x->capture(windowId);
    EXPECT_EQ(shot.precision, 0xF8FCF8u) << "the screen is not 16 bits a pixel";
    type("H80000003B");
    expectPicture(reference::withLamps(0x80000003));
}

// At 10 bits a channel the face's white is the visual's full white, 1023 in each channel, and every other
// colour its 8 bits repeated (0xBD is 0x2F7): no colour is darker than on an 8-bit screen.
TEST_F(ZifferonTest, ThirtyBitScreenShowsFullWhite) {
    makeSession(30);
    startCalculator();
    Display* d = x->raw();
    XImage* image = XGetImage(d, windowId, 0, 0, 125, 147, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->depth, 30) << "the screen is not 30 bits deep";
    const auto tenBits = [](std::uint32_t component) { return component << 2 | component >> 6; };
    const reference::Picture face = reference::face();
    int whites = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < face.height; ++y) {
        for (int x0 = 0; x0 < face.width; ++x0) {
            const std::uint32_t rgb = face.at(x0, y);
            const unsigned long expected =
                tenBits(rgb >> 16 & 0xFF) << 20 | tenBits(rgb >> 8 & 0xFF) << 10 | tenBits(rgb & 0xFF);
            const unsigned long pixel = XGetPixel(image, x0, y) & 0x3FFFFFFFul;
            if (rgb == 0xFFFFFF) ++whites;
            if (pixel != expected && wrong++ == 0) {
                char where[96];
                std::snprintf(where, sizeof where, "at (%d, %d): 0x%08lX, expected 0x%08lX", x0, y, pixel, expected);
                first = where;
            }
        }
    }
    XDestroyImage(image);
    EXPECT_GT(whites, 0) << "the face has no white to check";
    EXPECT_EQ(wrong, 0) << first;
}

TEST_F(ZifferonTest, BurstOfKeysIsHandledBeforeOnePaint) {
    startCalculator();
    ASSERT_TRUE(x->watchPaints(windowId));
    type("5");
    expectPicture(reference::withLine("              5"));
    const long before = x->paints();
    // Stopped, the program cannot read; the keys wait in its connection and arrive as one batch.
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    type("87654321");
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    expectPicture(reference::withLine("    587,654,321"));
    EXPECT_EQ(x->paints(), before + 1);
}

TEST_F(ZifferonTest, KeysPaintOnlyTheDisplay) {
    startCalculator();
    expectKeysToPaintOnlyTheDisplay();
}

// An exposed part of the window is sent again as it was, and nothing else: across the display window's edge
// and into the keys, so that the picture kept for it must hold the face and the display as last painted.
TEST_F(ZifferonTest, ExposedPartIsSentAgainAlone) {
    startCalculator();
    type("8B");
    expectPicture(reference::withLamps(8));
    ASSERT_TRUE(x->watchPaints(windowId));
    const XClient::Area part{20, 2, 50, 30};
    XClearArea(x->raw(), windowId, part.x, part.y, static_cast<unsigned>(part.width),
               static_cast<unsigned>(part.height), True);
    XSync(x->raw(), False);
    expectPicture(reference::withLamps(8));
    // The server's clearing to the background, then the window's answer.
    EXPECT_EQ(x->paintAreas(), std::vector<XClient::Area>(2, part));
}

// Twelve parts exposed before one paint, more than the window keeps apart: each of them is sent again,
// those past the last place joined into one rectangle around them all, and no strip is left cleared. The
// strips come left to right, then one far right and one far left of the last kept, whose rectangle must
// then grow both ways.
TEST_F(ZifferonTest, MoreExposedPartsThanItKeepsAreAllSentAgain) {
    startCalculator();
    type("8B");
    expectPicture(reference::withLamps(8));
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    const int lefts[] = {12, 22, 32, 42, 52, 62, 72, 82, 112, 2, 92, 102};
    for (std::size_t strip = 0; strip < std::size(lefts); ++strip) {
        const int top = static_cast<int>(strip) * 3;
        XClearArea(x->raw(), windowId, lefts[strip], top, 4, static_cast<unsigned>(147 - 2 * top), True);
    }
    XSync(x->raw(), False);
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    expectPicture(reference::withLamps(8));
}

// The lamps' digits are written by a paint, and a batch of keys is handled before its one paint: a copy at
// the end of the batch still carries what the display then shows, not the decimal text before BIN.
TEST_F(ZifferonTest, CopyInTheSameBatchAsTheSwitchToTheLampsTakesTheirDigits) {
    startCalculator();
    type("5");
    expectPicture(reference::withLine("              5"));
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    type("Bp");
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    expectClipboard("STRING", "00000000000000000000000000000101");
    expectPicture(reference::withLamps(0x5));
}

TEST_F(ZifferonTest, ClosingThroughTheWindowManagerExitsWithZero) {
    startCalculator();
    const Finished closed = closeThroughWindowManager();
    EXPECT_TRUE(closed.exited);
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(closed.err, "");
}

TEST_F(ZifferonTest, LostConnectionEndsWithOneAndSaysSo) {
    startCalculator();
    ASSERT_EQ(session->run({"xkill", "-id", window}, DEADLINE).code, 0);  // the server drops the connection
    const Finished killed = session->wait(program, DEADLINE);
    EXPECT_TRUE(killed.exited) << "ended by a signal";
    EXPECT_EQ(killed.code, 1);
    EXPECT_EQ(killed.err, "zifferon: lost the connection to the X display\n");
}

TEST_F(ZifferonTest, CopiedTextOutlivesTheProgramWithAClipboardManager) {
    Child manager = session->start({CLIPBOARD_MANAGER}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    type("H abc");
    expectPicture(reference::withLine("          0xABC"));
    key("p");
    expectClipboard("STRING", "0xABC");
    const Finished closed = closeThroughWindowManager();
    EXPECT_EQ(closed.code, 0);
    expectClipboard("UTF8_STRING", "0xABC");
    expectClipboard("STRING", "0xABC");
}

class HighDpiTest : public ZifferonTest {};

TEST_F(HighDpiTest, DoubleDpiDoublesTheFaceAndClicksStillHit) {
    ASSERT_EQ(session->run({"xrdb", "-nocpp", "-merge"}, DEADLINE, "Xft.dpi: 192\n").code, 0);
    scale = 2;
    startCalculator();
    const std::string geometry = session->run({"xwininfo", "-id", window}, DEADLINE).out;
    EXPECT_NE(geometry.find("Width: 250\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 294\n"), std::string::npos) << geometry;
    click(40, 90, 3);    // 7
    click(60, 90, 1);    // 8
    click(110, 89, 1);   // −
    click(26, 122, 3);   // 1, at its cell's left edge
    click(110, 120, 1);  // =
    expectPicture(reference::scaled(reference::withLine("             77"), 2));
    expectIcons(x->cardinalProperty(windowId, "_NET_WM_ICON"), {16, 32, 48, 64});
}

TEST_F(HighDpiTest, KeysPaintOnlyTheDisplayAtTwiceTheSize) {
    ASSERT_EQ(session->run({"xrdb", "-nocpp", "-merge"}, DEADLINE, "Xft.dpi: 192\n").code, 0);
    scale = 2;
    startCalculator();
    expectKeysToPaintOnlyTheDisplay();
}

TEST(ZifferonWithoutDisplay, ExitsWithOneAndSaysWhy) {
    XSession noServer(false, false);
    const Finished unset = noServer.run({ZIFFERON}, DEADLINE);
    EXPECT_TRUE(unset.exited);
    EXPECT_EQ(unset.code, 1);
    EXPECT_EQ(unset.err, "zifferon: cannot open display \"\"\n");
    const Finished absent = noServer.run({"env", "DISPLAY=:4093", ZIFFERON}, DEADLINE);
    EXPECT_EQ(absent.code, 1);
    EXPECT_EQ(absent.err, "zifferon: cannot open display \":4093\"\n");
    EXPECT_EQ(absent.out, "");
}

// --help and --version need no display: they print, exit 0 and open nothing; other arguments are ignored.
TEST(ZifferonWithoutDisplay, HelpAndVersionPrintAndExitZero) {
    XSession noServer(false, false);
    const Finished version = noServer.run({ZIFFERON, "--version"}, DEADLINE);
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("zifferon ") + PROJECT_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    const Finished help = noServer.run({ZIFFERON, "-x", "--help", "--version"}, DEADLINE);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: zifferon [--help | --version]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("man zifferon"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const Finished ignored = noServer.run({ZIFFERON, "--verbose"}, DEADLINE);
    EXPECT_EQ(ignored.code, 1) << "an unknown argument is ignored: the window is tried";
    EXPECT_EQ(ignored.err, "zifferon: cannot open display \"\"\n");
}

}  // namespace
}  // namespace zifferon::e2e
