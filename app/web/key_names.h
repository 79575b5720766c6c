// The browser's keys in the shell's neutral terms: a KeyboardEvent's key (the character the keyboard layout
// typed, or the name of a key without one, such as "Backspace") and its modifier states become a neutral key
// press. What the press then does is the shell's translateKey; this part only knows the browser's names.
// The browser names a dead key only "Dead", not which one, and composes it with the next letter, so a dead
// ^ or ~ cannot type XOR or INV at once here as it does on the desktop.
#pragma once

#include <cstddef>
#include <string_view>

#include "shell.h"

namespace zifferon {

// key, as KeyboardEvent.key spells it in UTF-8, with the shell's modifier flags.
PressedKey keyPressOf(std::string_view key, unsigned modifiers);

// KeyboardEvent's modifier states as the shell's flags. AltGr (altGraph; on Windows it also sets Control and
// Alt) is in the character already. The Command key (meta) counts as Control, so Command+V pastes and
// Command+C copies on a Mac, and a letter with it types nothing.
unsigned modifiersOf(bool control, bool alt, bool shift, bool meta, bool altGraph);

// A key press as aria-keyshortcuts writes it: the modifiers by their UI Events names, then the physical key,
// so "Shift+D" for D (a capital letter is Shift and its letter key), "D" for d, "Control+C", "Plus" for +,
// "Space", "Backspace", "Escape"; other printable characters as they are ("*", "~"). At most ARIA_SHORTCUT_SIZE bytes
// with the NUL; a character beyond ASCII, which no calculator key has, gives "".
inline constexpr std::size_t ARIA_SHORTCUT_SIZE = 32;
struct AriaShortcut {
    char text[ARIA_SHORTCUT_SIZE];
};
AriaShortcut ariaShortcut(const PressedKey& press);

}  // namespace zifferon
