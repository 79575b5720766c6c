// The displayed text as a number literal that shells and calculators read: the text without its grouping
// commas, so "0xFFFF,FFFF" becomes 0xFFFFFFFF and "-1,234,567.5" becomes -1234567.5. It changes nothing
// else: prefixes, sign, point, exponent and "Error" stay as displayed, and it does not check the text.
#pragma once

#include <array>

#include "calc_state.h"

namespace zifferon {

// Writes text without its commas into out, at most 32 characters and the NUL; it never allocates.
void cleanLiteral(const char* text, std::array<char, CLIP_SIZE>& out);

}  // namespace zifferon
