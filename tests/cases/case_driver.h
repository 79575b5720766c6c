// What a level gives the case player: the calculator's window worked as a person works it (typed characters,
// a few key chords, clicks, a text held on the clipboard) and looked at from outside (its picture, the
// clipboard, the bells). The X11 window and the Windows window under Wine are X windows and share one driver
// (x_case_driver.h); a level of another kind (the browser page) implements its own. It decides nothing about
// what is right: the player does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reference_face.h"

namespace zifferon::cases {

enum class Chord { BackSpace, Return, Escape, CtrlV, ShiftInsert, CtrlC, CtrlInsert };

// A window's pixels as 0x00RRGGBB; precision keeps the bits the screen really has (0xFFFFFF at 24 bits).
struct Capture {
    reference::Picture picture{0, 0, {}};
    std::uint32_t precision = 0xFFFFFF;
};

class CaseDriver {
public:
    virtual ~CaseDriver() = default;

    // Face pixels to window pixels.
    virtual int scale() const = 0;
    // The window takes the keys from now on; false when it does not.
    virtual bool focus() = 0;
    // Printable ASCII characters, typed as a person types them; false when they could not be sent.
    virtual bool type(const std::string& characters) = 0;
    virtual bool chord(Chord chord) = 0;
    // A press and release of button (1 or 3) at window pixel (x, y).
    virtual bool click(int x, int y, int button) = 0;
    // The window's picture now, or nothing when it cannot be read at this moment.
    virtual std::optional<Capture> capture() = 0;
    // Another program puts text on the clipboard and keeps it there until releaseClipboard; false when the
    // clipboard does not show it.
    virtual bool holdOnClipboard(const std::string& text) = 0;
    virtual void releaseClipboard() = 0;
    // The forms the clipboard is read back in (X targets, MIME types); each must give the copied text.
    virtual std::vector<std::string> clipboardForms() const = 0;
    virtual std::optional<std::string> clipboard(const std::string& form) = 0;
    // The bells rung since the driver was made.
    virtual int bells() = 0;
};

}  // namespace zifferon::cases
