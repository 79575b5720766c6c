// Zifferon in a real X server with openbox, driven from outside as a person would: xdotool types and
// clicks, import reads the window's pixels, xclip reads the clipboard, xprop reads what the window tells
// the window manager, and the tests' own X clients count bells and paints and keep the clipboard.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "reference_face.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;
const milliseconds DEADLINE(5000);

struct Capture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// The window's pixels through ImageMagick's import (silent: it rings the bell otherwise), read back as a
// binary PPM.
Capture capture(XSession& session, const std::string& window) {
    Capture picture;
    const Finished shot = session.run({"import", "-silent", "-window", window, "-depth", "8", "ppm:-"}, DEADLINE);
    if (!shot.exited || shot.code != 0) return picture;
    std::istringstream in(shot.out);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (magic != "P6" || maximum != 255) return picture;
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    if (shot.out.size() < start + 3 * count) return picture;
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* rgb = reinterpret_cast<const unsigned char*>(shot.out.data() + start + 3 * i);
        picture.pixels[i] = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
    picture.ok = true;
    return picture;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class ZifferonTest : public ::testing::Test {
protected:
    void SetUp() override { session = std::make_unique<XSession>(); }

    // Starts the program and waits until its window is mapped and shows the blank face.
    void startCalculator() {
        program = session->start({ZIFFERON});
        ASSERT_TRUE(waitUntil(
            [&] {
                window = firstLine(session->run({"xdotool", "search", "--onlyvisible", "--name", "^Zifferon$"}).out);
                return !window.empty();
            },
            DEADLINE))
            << "no Zifferon window mapped";
        expectPicture(reference::scaled(reference::face(), scale));
        session->run({"xdotool", "windowactivate", "--sync", window}, DEADLINE);
    }

    // Waits until the window shows expected exactly; on the deadline reports the last difference.
    void expectPicture(const reference::Picture& expected) {
        std::string difference = "no capture";
        waitUntil(
            [&] {
                const Capture shot = capture(*session, window);
                if (!shot.ok) return false;
                difference = reference::difference(expected, shot.pixels.data(), shot.width, shot.height);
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

    std::unique_ptr<XSession> session;
    Child program;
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
    for (const char* expected : {"WM_NAME(STRING) = \"Zifferon\"", "_NET_WM_NAME(UTF8_STRING) = \"Zifferon\"",
                                 "WM_CLASS(STRING) = \"zifferon\", \"Zifferon\"",
                                 "program specified minimum size: 125 by 147",
                                 "program specified maximum size: 125 by 147", "Icon (32 x 32)",
                                 "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW", "_NET_WM_ACTION_CLOSE",
                                 "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MOVE"}) {
        EXPECT_NE(properties.find(expected), std::string::npos) << expected << "\n" << properties;
    }
    const std::size_t state = properties.find("_NET_WM_STATE(ATOM) = ");
    ASSERT_NE(state, std::string::npos) << properties;
    EXPECT_NE(firstLine(properties.substr(state)).find("_NET_WM_STATE_ABOVE"), std::string::npos);
    const std::size_t actions = properties.find("_NET_WM_ALLOWED_ACTIONS(ATOM) = ");
    ASSERT_NE(actions, std::string::npos) << properties;
    const std::string allowed = firstLine(properties.substr(actions));
    for (const char* forbidden : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"}) {
        EXPECT_EQ(allowed.find(forbidden), std::string::npos) << allowed;
    }
    const std::size_t pid = properties.find("_NET_WM_PID(CARDINAL) = ");
    ASSERT_NE(pid, std::string::npos);
    EXPECT_EQ(firstLine(properties.substr(pid + 24)), std::to_string(program.pid));
}

TEST_F(ZifferonTest, TypedDecimalLineShowsAndCopies) {
    startCalculator();
    type("12345678901=");
    expectPicture(reference::withLine(" 12,345,678,901"));
    key("p");
    expectClipboard("STRING", "12,345,678,901");
    expectClipboard("UTF8_STRING", "12,345,678,901");
    type("_");
    expectPicture(reference::withLine("-12,345,678,901"));
    click(50, 10, 3);  // the display, right button
    expectClipboard("UTF8_STRING", "-12,345,678,901");
}

TEST_F(ZifferonTest, ClickedHexadecimalAndLampsShowAndCopy) {
    startCalculator();
    click(30, 20, 1);    // HEX
    click(90, 60, 3);    // F
    click(90, 60, 1);    // F
    click(110, 70, 3);   // ×
    click(60, 121, 1);   // 2
    click(110, 135, 3);  // = (its lower cell)
    expectPicture(reference::withLine("          0x1FE"));
    click(10, 10, 1);  // the display
    expectClipboard("STRING", "0x1FE");
    click(80, 20, 3);  // BIN
    expectPicture(reference::withLamps(0x1FE));
    key("P");
    expectClipboard("STRING", "00000000000000000000000111111110");
    expectClipboard("UTF8_STRING", "00000000000000000000000111111110");
}

class BellAndPaintWatch {
public:
    explicit BellAndPaintWatch(XSession& session) : session(session), helper(session.start({X_WATCH}, true)) {
        ready = session.readLine(helper, DEADLINE) == "ready";
    }
    bool watch(const std::string& window) {
        session.writeLine(helper, "watch " + window);
        return session.readLine(helper, DEADLINE) == "ok";
    }
    // (bells, paints) counted so far.
    std::pair<long, long> count() {
        session.writeLine(helper, "count");
        long bells = -1, paints = -1;
        std::sscanf(session.readLine(helper, DEADLINE).c_str(), "%ld %ld", &bells, &paints);
        return {bells, paints};
    }
    bool ready = false;

private:
    XSession& session;
    Child helper;
};

TEST_F(ZifferonTest, RingsOncePerRefusedKey) {
    BellAndPaintWatch watch(*session);
    ASSERT_TRUE(watch.ready);
    startCalculator();
    type("1.2.3");  // the second point is refused
    expectPicture(reference::withLine("           1.23"));
    EXPECT_EQ(watch.count().first, 1);
    type("+4=");
    expectPicture(reference::withLine("           5.23"));
    EXPECT_EQ(watch.count().first, 1);
    click(80, 20, 1);   // BIN
    click(40, 90, 3);   // 7, which binary has not
    click(40, 90, 1);   // and again
    click(40, 120, 1);  // 1
    expectPicture(reference::withLamps(1));
    EXPECT_EQ(watch.count().first, 3);
}

TEST_F(ZifferonTest, BurstOfKeysIsHandledBeforeOnePaint) {
    BellAndPaintWatch watch(*session);
    ASSERT_TRUE(watch.ready);
    startCalculator();
    ASSERT_TRUE(watch.watch(window));
    type("5");
    expectPicture(reference::withLine("              5"));
    const long before = watch.count().second;
    // Stopped, the program cannot read; the keys wait in its connection and arrive as one batch.
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    type("87654321");
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    expectPicture(reference::withLine("    587,654,321"));
    EXPECT_EQ(watch.count().second, before + 1);
}

// True once pid has ended (a zombie waiting to be reaped counts as ended).
bool ended(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    }
    return true;
}

// Alt+F4 is openbox's close; pressed again while the program still runs, since openbox may not have
// taken the window's keys yet right after mapping it (the program itself ignores Alt keys).
Finished closeThroughWindowManager(XSession& session, Child& program) {
    waitUntil(
        [&] {
            session.run({"xdotool", "key", "alt+F4"}, DEADLINE);
            return waitUntil([&] { return ended(program.pid); }, milliseconds(1000));
        },
        DEADLINE);
    return session.wait(program, DEADLINE);
}

TEST_F(ZifferonTest, ClosingThroughTheWindowManagerExitsWithZero) {
    startCalculator();
    const Finished closed = closeThroughWindowManager(*session, program);
    EXPECT_TRUE(closed.exited);
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(closed.err, "");
}

TEST_F(ZifferonTest, LostConnectionEndsQuietly) {
    startCalculator();
    ASSERT_EQ(session->run({"xkill", "-id", window}, DEADLINE).code, 0);  // the server drops the connection
    const Finished killed = session->wait(program, DEADLINE);
    EXPECT_TRUE(killed.exited) << "ended by a signal";
    EXPECT_EQ(killed.code, 1);
    EXPECT_EQ(killed.err, "");
}

TEST_F(ZifferonTest, CopiedTextOutlivesTheProgramWithAClipboardManager) {
    Child manager = session->start({CLIPBOARD_MANAGER}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    type("H abc");
    expectPicture(reference::withLine("          0xABC"));
    key("p");
    expectClipboard("STRING", "0xABC");
    const Finished closed = closeThroughWindowManager(*session, program);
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
    click(40, 90, 3);  // 7
    click(60, 90, 1);  // 8
    click(110, 89, 1);  // −
    click(26, 122, 3);  // 1, at its cell's left edge
    click(110, 120, 1);  // =
    expectPicture(reference::scaled(reference::withLine("             77"), 2));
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

}  // namespace
}  // namespace zifferon::e2e
