// X keysyms in the shell's neutral terms: a keysym (Shift, Caps Lock, Num Lock and AltGr already applied by
// XLookupString) becomes the character it types or the named key it is. What the press then does is the
// shell's translateKey; this part only knows the X protocol's numbering.
#pragma once

#include "shell.h"

namespace zifferon {

// keysym with the shell's modifier flags as a neutral key press; a keysym of neither kind has no character.
PressedKey keyPressOf(unsigned long keysym, unsigned modifiers);

}  // namespace zifferon
