// Turns an X key press into the one character code a Windows message loop would deliver for it, or into
// nothing. Works on the keysym XLookupString found (Shift, Caps Lock, Num Lock and AltGr already applied)
// and the event's modifier state; it opens no display and keeps no state.
#pragma once

#include <cstdint>

namespace zifferon {

inline constexpr int NO_KEY = -1;

// The character code (0 to 255) for keysym pressed with modifier state, or NO_KEY.
int translateKey(unsigned long keysym, unsigned int state);

}  // namespace zifferon
