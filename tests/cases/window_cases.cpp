#include <gtest/gtest.h>

#include "window_cases.h"

#include <thread>

#include "process.h"
#include "reference_face.h"

namespace zifferon::cases {

using window_support::milliseconds;
using window_support::waitUntil;

namespace {

constexpr milliseconds SHOW_WAIT{30000};  // for a picture, a clipboard text or bells to arrive
constexpr milliseconds QUIET_TIME{300};   // no further bell within this time counts as none

// The face as expected, cut to the part of the window that shows (a frame may clip the window).
reference::Picture expectedPicture(const Shown& shown, int scale, int width, int height) {
    const reference::Picture full =
        reference::scaled(shown.lamps ? reference::withLamps(*shown.lamps) : reference::withLine(shown.line), scale);
    reference::Picture cut;
    // Cut at the right and bottom only, the top left corner staying in place; a capture larger
    // than the face does not enlarge the expected picture.
    cut.width = std::min(width, full.width);
    cut.height = std::min(height, full.height);
    cut.pixels.resize(static_cast<std::size_t>(cut.width * cut.height));
    for (int y = 0; y < cut.height; ++y) {
        for (int x = 0; x < cut.width; ++x) cut.pixels[static_cast<std::size_t>(y * cut.width + x)] = full.at(x, y);
    }
    return cut;
}

// Waits until the picture has stayed the same for five looks in a row.
void settle(CaseDriver& driver) {
    std::optional<Capture> last = driver.capture();
    int same = 0;
    waitUntil(
        [&] {
            std::optional<Capture> next = driver.capture();
            // A failed capture starts the count again, and so does the look after it, which has
            // nothing to be compared with. Running out of time is not reported here; the case just
            // goes on.
            same = next && last && next->picture.pixels == last->picture.pixels ? same + 1 : 0;
            last = std::move(next);
            return same >= 5;
        },
        SHOW_WAIT);
}

std::optional<Chord> chordOf(char control) {
    switch (control) {
    case '\b': return Chord::BackSpace;
    case '\r': return Chord::Return;
    case '\x1b': return Chord::Escape;
    default: return std::nullopt;
    }
}

void act(CaseDriver& driver, const std::vector<Action>& actions) {
    ASSERT_TRUE(driver.focus()) << "the window does not take the keys";
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::TYPE: {
            // Printable runs are typed; the control keys go as their keys.
            std::string run;
            for (char c : action.characters + '\0') {
                if (c != '\0' && !chordOf(c)) {
                    run += c;
                    continue;
                }
                if (!run.empty()) {
                    ASSERT_TRUE(driver.type(run)) << "typing " << run;
                }
                run.clear();
                if (c != '\0') {
                    ASSERT_TRUE(driver.chord(*chordOf(c))) << "the key of code " << static_cast<int>(c);
                }
            }
            break;
        }
        case Action::PRESS:
            ASSERT_TRUE(driver.click(keyX(action.column) * driver.scale() + driver.scale() / 2,
                                     keyY(action.row) * driver.scale() + driver.scale() / 2, action.button));
            break;
        case Action::SETTLE: settle(driver); break;
        case Action::PASTE:
            EXPECT_TRUE(driver.holdOnClipboard(action.characters))
                << "cannot put " << action.characters << " on the clipboard";
            ASSERT_TRUE(driver.chord(action.button ? Chord::ShiftInsert : Chord::CtrlV));
            settle(driver);  // the paste's answer may come after the key's
            break;
        case Action::PASTE_COPY:
            ASSERT_TRUE(driver.chord(Chord::CtrlV));
            settle(driver);
            break;
        case Action::COPY_LITERAL: ASSERT_TRUE(driver.chord(action.button ? Chord::CtrlInsert : Chord::CtrlC)); break;
        }
    }
}

}  // namespace

void playAndCheck(CaseDriver& driver, const BehaviourCase& row) {
    // "stale" on the clipboard first, so that only a copy made by the window passes.
    if (row.clipboard) {
        EXPECT_TRUE(driver.holdOnClipboard("stale")) << "cannot put stale on the clipboard";
    }
    // The driver counts from its creation, so only the increase belongs to this case.
    const int bellsBefore = driver.bells();
    act(driver, row.actions);

    std::string difference = "no capture";
    waitUntil(
        [&] {
            const std::optional<Capture> shot = driver.capture();
            if (!shot) return false;
            const reference::Picture expected =
                expectedPicture(row.shown, driver.scale(), shot->picture.width, shot->picture.height);
            // Kept outside the lambda so that a timeout reports the last mismatch seen.
            difference = reference::describeDifference(expected, shot->picture, driver.scale(), shot->precision);
            return difference.empty();
        },
        SHOW_WAIT);
    EXPECT_EQ(difference, "") << "the window's display";

    if (row.clipboard) {
        for (const std::string& form : driver.clipboardForms()) {
            std::optional<std::string> text;
            // A missing text never equals the expected one, not even when that is empty, so the
            // copy of a blank display must really arrive.
            waitUntil([&] { return (text = driver.clipboard(form)) == row.clipboard; }, SHOW_WAIT);
            EXPECT_EQ(text.value_or("(no text)"), *row.clipboard) << "the clipboard as " << form;
        }
    }
    driver.releaseClipboard();

    // Too many bells also end this wait, and with none expected it is met at once. The quiet time
    // then lets a surplus bell arrive before the exact comparison.
    waitUntil([&] { return driver.bells() - bellsBefore >= row.bells; }, SHOW_WAIT);
    std::this_thread::sleep_for(QUIET_TIME);
    EXPECT_EQ(driver.bells() - bellsBefore, row.bells) << "bells rung";
}

}  // namespace zifferon::cases
