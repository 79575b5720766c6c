// The steps the engine's keys are made of: starting and parsing an entry, evaluating the pending operator,
// formatting the value or the lamps into the display, and the 32-bit conversions. Internal to the engine and
// reached by its tests only; callers use engine.h.
#pragma once

#include <cstdint>

#include "engine.h"

namespace zifferon {

void beginEntry();
void parseEntry();
void evaluatePending();
void showValue();
void setDisplayLine(const char* text);  // at most 32 characters
void showBitPattern();

// Truncates toward zero through a signed 64-bit integer and keeps the low 32 bits.
std::uint32_t toWord32(double value);
double fromWord32(std::uint32_t pattern);

}  // namespace zifferon
