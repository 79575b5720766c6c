// The Windows window beside other programs that use the clipboard, as Windows programs do: an owner that
// renders its text on request and takes a minute over it, a program that holds the clipboard open, and a
// text with a NUL inside its block. The window must go on answering keys, and every paste or copy that
// cannot be done rings exactly one bell.
#include <gtest/gtest.h>

#include <thread>

#include "reference_face.h"
#include "wine_program.h"

namespace {

using namespace wine_test;
namespace support = zifferon::window_support;
namespace reference = zifferon::reference;

constexpr milliseconds QUIET_TIME{300};  // no further bell within this time counts as none

class WineClipboard : public WineProgram {
protected:
    Window window = None;

    // The window, up and active.
    Program& startWindow() {
        Program& program = start({"wine", WINDOWS_PROGRAM});
        window = windowOf(program);
        if (window != None) x->x().activate(window);
        return program;
    }

    // A probe left running as another program, once its log says ready.
    void startProbe(const std::string& command, const std::string& ready) {
        const std::string log = logPath() + "." + command;
        std::remove(log.c_str());
        started.push_back(startProgram({"wine", PROGRAM_PROBE, command}, log));
        ASSERT_TRUE(support::waitUntil([&] { return readFile(log).find(ready) != std::string::npos; }, WINDOW_WAIT))
            << "the probe's " << command << " did not start; see " << log;
    }
    std::string probeLog(const std::string& command) { return readFile(logPath() + "." + command); }

    // Waits until the display shows line (right-aligned as the window shows it); "" or the difference.
    std::string displayWhenShown(const std::string& line) {
        const reference::Picture expected = reference::withLine(std::string(15 - line.size(), ' ') + line);
        std::string difference = "no capture";
        support::waitUntil(
            [&] {
                const support::Shot shot = x->x().capture(window);
                if (!shot.ok) return false;
                difference = reference::describeDifference(expected, shot.picture, 1, shot.precision);
                return difference.empty();
            },
            SHOW_WAIT);
        return difference;
    }

    // The bells rung since before, once at least one has come and then no other for a while.
    int bellsSince(int before) {
        support::waitUntil([&] { return x->bells() - before >= 1; }, SHOW_WAIT);
        std::this_thread::sleep_for(QUIET_TIME);
        return x->bells() - before;
    }
};

// The owner takes a minute to render its text: the paste is refused with one bell after the window's own
// wait, the keys around it are answered meanwhile, and the owner is asked once, also by a second paste
// while it is still busy with the first.
TEST_F(WineClipboard, AnOwnerThatStallsIsAskedOnceAndTheKeysGoOn) {
    startProbe("stall-clipboard", "owner 1");
    if (HasFatalFailure()) return;
    Program& program = startWindow();
    ASSERT_NE(window, None);
    const int before = x->bells();
    ASSERT_TRUE(x->x().type("7"));
    ASSERT_TRUE(x->x().key("ctrl+v"));
    ASSERT_TRUE(x->x().type("9"));
    EXPECT_EQ(displayWhenShown("79"), "") << "the keys around the paste";
    EXPECT_EQ(bellsSince(before), 1) << "bells for the paste";
    ASSERT_TRUE(x->x().key("ctrl+v"));
    EXPECT_EQ(bellsSince(before + 1), 1) << "bells for a second paste while the owner is still busy";
    ASSERT_TRUE(x->x().type("5"));
    EXPECT_EQ(displayWhenShown("795"), "");
    const std::string owner = probeLog("stall-clipboard");
    EXPECT_EQ(owner.find("answered"), std::string::npos) << "the owner had answered already: " << owner;
    EXPECT_EQ(owner.find("asked"), owner.rfind("asked")) << "the owner was asked more than once: " << owner;
    closeWithAltF4(program, window);
}

// Another program holds the clipboard open: the copy key and the literal copy each ring one bell.
TEST_F(WineClipboard, ACopyWhileAnotherProgramHoldsTheClipboardRingsOnce) {
    startProbe("hold-clipboard", "held 1");
    if (HasFatalFailure()) return;
    Program& program = startWindow();
    ASSERT_NE(window, None);
    ASSERT_TRUE(x->x().type("5"));
    EXPECT_EQ(displayWhenShown("5"), "");
    for (const char* key : {"p", "ctrl+c"}) {
        SCOPED_TRACE(key);
        const int before = x->bells();
        ASSERT_TRUE(x->x().key(key));
        EXPECT_EQ(bellsSince(before), 1);
    }
    closeWithAltF4(program, window);
}

// A clipboard block holds the text, its NUL and whatever the program put behind it: zeros are no text,
// but a text after a NUL is, and a NUL inside a pasted text is refused with one bell, as on X11.
TEST_F(WineClipboard, ANulInsideThePastedTextIsRefused) {
    Program& program = startWindow();
    ASSERT_NE(window, None);
    ASSERT_TRUE(x->x().type("5"));
    EXPECT_EQ(displayWhenShown("5"), "");
    const struct {
        const char* name;
        const char* units;  // two hex digits a unit
        const char* shown;
        int bells;
    } rows[] = {
        {"a NUL inside", "31320020333400", "5", 1},        // "12\0 34\0", not 12
        {"zeros behind the text", "3132000000", "12", 0},  // "12\0\0\0"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Facts facts = probe({"set-clipboard", row.units});
        ASSERT_EQ(facts["placed"], "1");
        x->x().activate(window);
        const int before = x->bells();
        ASSERT_TRUE(x->x().key("ctrl+v"));
        EXPECT_EQ(displayWhenShown(row.shown), "");
        if (row.bells > 0) {
            EXPECT_EQ(bellsSince(before), row.bells);
        } else {
            std::this_thread::sleep_for(QUIET_TIME);
            EXPECT_EQ(x->bells() - before, 0);
        }
    }
    closeWithAltF4(program, window);
}

}  // namespace
