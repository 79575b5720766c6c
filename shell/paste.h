// Paste: reads one number out of a text from the clipboard and types it as keys, all of them or none.
// It accepts the forms people and programs write a number in (a sign, a 0x/0b/0o prefix, digit groups,
// a decimal exponent, a C integer suffix, white space around it) and everything the calculator itself
// copies; everything else, and every text that could mean another number (1,5 is no 15), it refuses with
// one beep. It never switches the base: a number written in another base is converted and typed in the
// current one. It does not fetch the clipboard; the backend does and hands the text to pasteText
// (shell.h). Internal to the shell.
#pragma once

#include <array>
#include <cstddef>

#include "calc_state.h"
#include "shell.h"

namespace zifferon {

// The keys that type one pasted number: its digits (a to f in lower case) with at most one '.', and '_'
// after them when the number is negative.
struct PasteKeys {
    std::array<char, MAX_ENTRY_LEN + 2> keys{};  // 38 typed characters, the sign change, NUL
    int length = 0;                              // 0: the text is refused
};

// The keys for the number in text[0, length) typed in radix (2, 8, 10 or 16); length 0 when the text is
// not one number the entry can hold. Reads nothing but its arguments.
PasteKeys pasteKeys(const char* text, std::size_t length, int radix);

// Types keys into the calculator as one step: an entry in progress is replaced (clear entry, then the
// digits), otherwise the digits begin a new entry, so 5 + (paste 3) = gives 8. The engine's effects are
// held back meanwhile. If any key is refused, or keys is empty, calc is put back byte for byte and the front
// end hears one beep; otherwise it gets one repaint request. Allocates nothing.
void applyPaste(const PasteKeys& keys);

}  // namespace zifferon
