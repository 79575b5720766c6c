// What the shell's fuzz targets share: a calculator started afresh with effects that count what it asked for,
// and the calculator's state compared bit for bit.
#pragma once

#include "fuzz_rules.h"
#include "shell.h"

namespace zifferon::fuzz {

struct Effects {
    int beeps = 0, repaints = 0, copies = 0;
};
extern Effects effects;

// Starts the shell anew, its calculator as at process start, with effects counted from zero.
void startCounting();

// Every field equal, the doubles bit for bit (so a NaN equals itself and -0 differs from 0).
bool sameState(const CalculatorState& a, const CalculatorState& b);

}  // namespace zifferon::fuzz
