// Paste and the literal copy in a real X server with openbox, as far as they are X's own: the middle button
// and PRIMARY, owners that answer with STRING only, with INCR, with too long a text or never, both
// selections after a copy, and the dead keys of the server's German, French and Portuguese keymaps. xclip
// (or the tests' own selection owner) holds a text, xdotool presses the keys, and the window's pixels, the
// bells and what xclip reads back show what the program did. What a paste reads out of a text, and the
// literal copy, are behaviour cases (tests/cases) that run here too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "reference_face.h"
#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

const milliseconds DEADLINE(5000);

// The display line for text, which the window shows right-aligned in its 15 cells.
std::string line(const std::string& text) { return std::string(15 - text.size(), ' ') + text; }

class PasteTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (Child& owner : owners) session->stop(owner);
    }

    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
        session = std::make_unique<XSession>();
        x = std::make_unique<window_support::XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    // Starts the program and waits until its window is mapped, shows the blank face and has the focus.
    void startCalculator(const std::vector<std::string>& argv = {ZIFFERON}) {
        program = session->start(argv);
        window = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(window, None) << "no Zifferon window mapped";
        expectPicture(reference::face());
        x->activate(window);
    }

    // Waits until the window shows expected exactly; on the deadline reports the last difference.
    void expectPicture(const reference::Picture& expected) {
        std::string difference = "no capture";
        waitUntil(
            [&] {
                const window_support::Shot shot = x->capture(window);
                if (!shot.ok) return false;
                difference = reference::describeDifference(expected, shot.picture, 1, shot.precision);
                return difference.empty();
            },
            DEADLINE);
        EXPECT_EQ(difference, "");
    }

    void expectLine(const std::string& text) { expectPicture(reference::withLine(line(text))); }

    void type(const std::string& keys) { ASSERT_TRUE(x->type(keys)) << "xdotool type " << keys; }
    void key(const std::string& name) { ASSERT_TRUE(x->key(name)) << "xdotool key " << name; }
    // A press of button at face position (x, y).
    void click(int atX, int atY, int button) { ASSERT_TRUE(x->click(window, atX, atY, button)); }

    // Makes xclip the owner of selection ("clipboard" or "primary") with text, and waits until it answers.
    void offer(const std::string& selection, const std::string& text) {
        Child& owner = owners.emplace_back(session->start({"xclip", "-quiet", "-selection", selection, "-i"}, true));
        ASSERT_EQ(write(owner.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(owner.in);
        owner.in = -1;
        ASSERT_TRUE(waitUntil([&] { return selectionText(selection) == text; }, DEADLINE))
            << "xclip does not offer " << text;
    }

    std::string selectionText(const std::string& selection, const std::string& target = "UTF8_STRING") {
        return session->run({"xclip", "-o", "-selection", selection, "-t", target}, DEADLINE).out;
    }

    // Waits until selection offers text as target.
    void expectSelection(const std::string& selection, const std::string& target, const std::string& text) {
        std::string last;
        waitUntil([&] { return (last = selectionText(selection, target)) == text; }, DEADLINE);
        EXPECT_EQ(last, text) << selection << " as " << target;
    }

    int bells() { return x->bells(); }

    // Waits for count bells in all; then a little longer, so that a second bell would have been counted.
    void expectBells(int count) {
        waitUntil([&] { return bells() >= count; }, DEADLINE);
        waitUntil([] { return false; }, milliseconds(300));
        EXPECT_EQ(bells(), count);
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<window_support::XClient> x;
    Child program;
    std::vector<Child> owners;
    Window window = None;
};

TEST_F(PasteTest, ShiftInsertPastesTheClipboardAndTheMiddleButtonPrimary) {
    startCalculator();
    offer("clipboard", "0b101");
    offer("primary", "42");
    key("shift+Insert");
    expectLine("5");
    // The middle button on the + key pastes PRIMARY and works no key: = then gives 42, not 5 + 42.
    click(24 * 4 + 14, 16 * 6 + 9, 2);
    expectLine("42");
    type("=");
    expectLine("42");
    expectBells(0);
}

TEST_F(PasteTest, AnOldOwnerGivesStringWhenUtf8IsRefused) {
    startCalculator();
    Child old = session->start({SELECTION_OWNER, "CLIPBOARD", "string", "-0x1F"});
    ASSERT_EQ(session->readLine(old, DEADLINE), "ready");
    key("ctrl+v");
    expectLine("-31");
    EXPECT_EQ(session->readLine(old, DEADLINE), "asked UTF8_STRING");
    EXPECT_EQ(session->readLine(old, DEADLINE), "asked STRING");
    expectBells(0);
}

TEST_F(PasteTest, AnIncrAnswerIsRefused) {
    startCalculator();
    type("7");
    Child large = session->start({SELECTION_OWNER, "CLIPBOARD", "incr"});
    ASSERT_EQ(session->readLine(large, DEADLINE), "ready");
    key("ctrl+v");
    expectBells(1);
    type("8");
    expectLine("78");
}

TEST_F(PasteTest, ALongerTextThanAPasteMayHaveIsRefused) {
    startCalculator();
    type("7");
    offer("clipboard", "5" + std::string(300, ' '));  // its first 256 bytes would be a number
    key("ctrl+v");
    expectBells(1);
    type("8");
    expectLine("78");
}

TEST_F(PasteTest, AnOwnerThatNeverAnswersLeavesTheWindowWorking) {
    startCalculator();
    Child silent = session->start({SELECTION_OWNER, "CLIPBOARD", "silent"});
    ASSERT_EQ(session->readLine(silent, DEADLINE), "ready");
    key("ctrl+v");
    ASSERT_EQ(session->readLine(silent, DEADLINE), "asked UTF8_STRING");
    // Keys work while the paste waits: 9 shows before the second is up, and so before its bell.
    type("9");
    expectLine("9");
    EXPECT_EQ(bells(), 0) << "the window waited for the answer before it took the key";
    expectBells(1);
    type("1");
    expectLine("91");
}

TEST_F(PasteTest, CtrlCAndCtrlInsertCopyTheLiteral) {
    startCalculator();
    type("1234567.5");
    key("ctrl+c");
    for (const char* selection : {"clipboard", "primary"}) {
        expectSelection(selection, "UTF8_STRING", "1234567.5");
        expectSelection(selection, "STRING", "1234567.5");
    }
    key("Escape");
    type("Hdeadbeef");
    key("ctrl+Insert");
    expectSelection("clipboard", "UTF8_STRING", "0xDEADBEEF");
    expectSelection("primary", "UTF8_STRING", "0xDEADBEEF");
    // P and a click on the display still copy what the display shows, to both selections.
    key("p");
    expectSelection("clipboard", "UTF8_STRING", "0xDEAD,BEEF");
    expectSelection("primary", "UTF8_STRING", "0xDEAD,BEEF");
    type("D");
    click(50, 8, 1);
    expectSelection("clipboard", "UTF8_STRING", "3,735,928,559");
    expectSelection("primary", "STRING", "3,735,928,559");
    expectBells(0);
}

TEST_F(PasteTest, PrimaryTakenByAnotherProgramIsTakenBackByTheNextCopy) {
    startCalculator();
    type("1234567.5");
    key("ctrl+c");
    expectSelection("primary", "UTF8_STRING", "1234567.5");
    offer("primary", "selected elsewhere");
    expectSelection("clipboard", "UTF8_STRING", "1234567.5");  // the clipboard stays the program's
    key("ctrl+c");  // the same text: PRIMARY alone was lost, and is owned again
    expectSelection("primary", "UTF8_STRING", "1234567.5");
    const std::string targets = selectionText("primary", "TARGETS");
    for (const char* target : {"UTF8_STRING", "STRING", "TARGETS", "TIMESTAMP", "MULTIPLE"}) {
        EXPECT_NE(targets.find(target), std::string::npos) << target << " missing from " << targets;
    }
    // The middle button pastes the program's own PRIMARY, answered by its own loop: 2,469,135 becomes
    // the pasted 1,234,567.5.
    type("*2=");
    expectLine("2,469,135");
    click(60, 100, 2);
    expectLine("1,234,567.5");
    expectBells(0);
}

struct LayoutCase {
    const char* layout;
    bool deadTilde;  // German and French have no dead ~; Portuguese has
};

void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.layout; }

class DeadKeys : public PasteTest, public ::testing::WithParamInterface<LayoutCase> {};

// 6 XOR 3 = 5 and INV 5 = 4,294,967,290, the XOR and INV typed with the layout's dead keys in the test's
// own server; nothing waits for a second key to accent.
TEST_P(DeadKeys, TypeXorAndInvAtOnce) {
    ASSERT_EQ(session->run({"setxkbmap", GetParam().layout}, DEADLINE).code, 0);
    startCalculator();
    type("6");
    key("dead_circumflex");
    type("3=");
    expectLine("5");
    if (GetParam().deadTilde) {
        key("dead_tilde");
        expectLine("4,294,967,290");
    }
    expectBells(0);
}

const LayoutCase LAYOUTS[] = {{"de", false}, {"fr", false}, {"pt", true}};

class LayoutSwitch : public PasteTest, public ::testing::WithParamInterface<bool> {};

// The layout switched while the window runs, as a desktop's layout switcher does: the keys follow it, with
// Xlib's XKB and without it (XKB_DISABLE), where only the program's refresh on MappingNotify renews Xlib's
// keymap. French puts a where US has q; German's dead ^ (XOR: 6 XOR 3 is 5) needs XKB's third level, which
// xdotool chooses for it and an Xlib without XKB cannot read.
TEST_P(LayoutSwitch, KeysFollowALayoutSwitchedAfterTheStart) {
    const bool xkb = GetParam();
    startCalculator(xkb ? std::vector<std::string>{ZIFFERON}
                        : std::vector<std::string>{"env", "XKB_DISABLE=1", ZIFFERON});
    type("H");  // a key read before the switch, with the keymap of the start
    expectLine("0x0");
    ASSERT_EQ(session->run({"setxkbmap", "fr"}, DEADLINE).code, 0);
    type("a");
    expectLine("0xA");
    if (xkb) {
        key("Escape");
        ASSERT_EQ(session->run({"setxkbmap", "de"}, DEADLINE).code, 0);
        type("6");
        key("dead_circumflex");
        type("3=");
        expectLine("0x5");
    }
    expectBells(0);
}

INSTANTIATE_TEST_SUITE_P(Xlib, LayoutSwitch, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "WithXkb" : "WithoutXkb"); });

INSTANTIATE_TEST_SUITE_P(Layouts, DeadKeys, ::testing::ValuesIn(LAYOUTS),
                         [](const auto& info) { return std::string(info.param.layout); });

}  // namespace
}  // namespace zifferon::e2e
