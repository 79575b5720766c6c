// What the user's last keys, presses, pastes and copies were, as the screen readers' announcement needs it
// (takeAnnouncement in accessible.h). The shell's entry points note each action before it works; the beep
// that refuses one is noted as it sounds. Noting is a few stores: it costs the key path nothing to speak of
// when no screen reader ever asks.
#pragma once

#include <cstdint>

namespace zifferon {

// Nothing pressed yet, the display as it is now taken as already announced (startShell).
void resetAnnouncements();
// A key code the user typed or pressed (a face key, a key by name), before it works. Codes the calculator
// ignores are no action and are not noted.
void noteKey(std::uint16_t code);
// A paste or a literal copy the user asked for, before it works.
void notePaste();
void noteLiteralCopy();
// The display went to the clipboard (the copy key, a press on the display, the literal copy).
void noteCopied();
// A beep: the last action was refused (a key, a paste, a copy the clipboard would not take).
void noteRefused();

}  // namespace zifferon
