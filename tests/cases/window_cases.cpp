#include <gtest/gtest.h>

#include "window_cases.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "reference_face.h"

namespace zifferon::cases {

using namespace window_support;

namespace {

constexpr milliseconds SHOW_WAIT{5000};  // for a picture, a clipboard text or bells to arrive
constexpr milliseconds QUIET_TIME{300};  // no further bell within this time counts as none

// The face as expected, cut to the part of the window that shows (a frame may clip the window).
reference::Picture expectedPicture(const Shown& shown, int scale, int width, int height) {
    const reference::Picture full =
        reference::scaled(shown.lamps ? reference::withLamps(*shown.lamps) : reference::withLine(shown.line), scale);
    reference::Picture cut;
    cut.width = std::min(width, full.width);
    cut.height = std::min(height, full.height);
    cut.pixels.resize(static_cast<std::size_t>(cut.width * cut.height));
    for (int y = 0; y < cut.height; ++y) {
        for (int x = 0; x < cut.width; ++x) cut.pixels[static_cast<std::size_t>(y * cut.width + x)] = full.at(x, y);
    }
    return cut;
}

// Waits until the picture has stayed the same for five looks in a row.
void settle(XClient& x, Window window) {
    Shot last = x.capture(window);
    int same = 0;
    waitUntil(
        [&] {
            Shot next = x.capture(window);
            same = next.picture.pixels == last.picture.pixels ? same + 1 : 0;
            last = std::move(next);
            return same >= 5;
        },
        SHOW_WAIT);
}

const char* keyName(char control) {
    switch (control) {
    case '\b': return "BackSpace";
    case '\r': return "Return";
    case '\x1b': return "Escape";
    default: return nullptr;
    }
}

// A program of the tests' holding text on the clipboard until it is ended; -1 when it could not start.
pid_t holdClipboard(XClient& x, const std::string& text) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    Environment environment;
    environment.set = {"DISPLAY=" + std::string(DisplayString(x.raw()))};
    const pid_t pid = spawn({"xclip", "-quiet", "-selection", "clipboard", "-i"}, environment, onPipes(in[0], -1, -1));
    close(in[0]);
    if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        // xclip has gone; the wait below says so
    }
    close(in[1]);
    const bool held = waitUntil([&] { return x.clipboard() == std::optional<std::string>(text); }, SHOW_WAIT);
    EXPECT_TRUE(held) << "cannot put " << text << " on the clipboard";
    return pid;
}

// Plays the actions; the programs that hold a pasted text go into holders, for the caller to end.
void act(const WindowUnderTest& under, const std::vector<Action>& actions, std::vector<pid_t>& holders) {
    under.x.activate(under.window);
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::TYPE: {
            // Printable runs are typed; the control keys go by their key names.
            std::string run;
            for (char c : action.characters + '\0') {
                if (c != '\0' && !keyName(c)) {
                    run += c;
                    continue;
                }
                if (!run.empty()) {
                    ASSERT_TRUE(under.x.type(run)) << "xdotool type " << run;
                }
                run.clear();
                if (c != '\0') {
                    ASSERT_TRUE(under.x.key(keyName(c))) << "xdotool key " << keyName(c);
                }
            }
            break;
        }
        case Action::PRESS:
            ASSERT_TRUE(under.x.click(under.window, keyX(action.column) * under.scale + under.scale / 2,
                                      keyY(action.row) * under.scale + under.scale / 2, action.button));
            break;
        case Action::SETTLE: settle(under.x, under.window); break;
        case Action::PASTE:
            holders.push_back(holdClipboard(under.x, action.characters));
            ASSERT_TRUE(under.x.key(action.button ? "shift+Insert" : "ctrl+v"));
            settle(under.x, under.window);  // the paste's answer may come after the key's
            break;
        case Action::PASTE_COPY:
            ASSERT_TRUE(under.x.key("ctrl+v"));
            settle(under.x, under.window);
            break;
        case Action::COPY_LITERAL: ASSERT_TRUE(under.x.key(action.button ? "ctrl+Insert" : "ctrl+c")); break;
        }
    }
}

}  // namespace

void playAndCheck(const WindowUnderTest& under, const BehaviourCase& row) {
    XClient& x = under.x;
    // "stale" on the clipboard first, so that only a copy made by the window passes.
    std::vector<pid_t> holders;
    if (row.clipboard) holders.push_back(holdClipboard(x, "stale"));
    const int bellsBefore = x.bells();
    act(under, row.actions, holders);

    int width = 0, height = 0;
    x.size(under.window, width, height);
    const reference::Picture expected = expectedPicture(row.shown, under.scale, width, height);
    std::string difference = "no capture";
    waitUntil(
        [&] {
            const Shot shot = x.capture(under.window);
            if (!shot.ok) return false;
            difference = reference::describeDifference(expected, shot.picture, under.scale, shot.precision);
            return difference.empty();
        },
        SHOW_WAIT);
    EXPECT_EQ(difference, "") << "the window's display";

    if (row.clipboard) {
        for (const std::string& target : under.targets) {
            std::optional<std::string> text;
            waitUntil([&] { return (text = x.clipboard(target)) == row.clipboard; }, SHOW_WAIT);
            EXPECT_EQ(text.value_or("(no text)"), *row.clipboard) << "the clipboard as " << target;
        }
    }
    for (pid_t holder : holders) terminate(holder);

    waitUntil([&] { return x.bells() - bellsBefore >= row.bells; }, SHOW_WAIT);
    std::this_thread::sleep_for(QUIET_TIME);
    EXPECT_EQ(x.bells() - bellsBefore, row.bells) << "bells rung";
}

}  // namespace zifferon::cases
