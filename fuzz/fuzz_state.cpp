#include "fuzz_state.h"

#include <cstring>

#include "calc_state.h"

namespace zifferon::fuzz {

Effects effects;

void startCounting() {
    const char* reason =
        startShell(BackendEffects{.beep = [] { ++effects.beeps; },
                                  .repaint = [] { ++effects.repaints; },
                                  .putOnClipboard = [](const char*, std::size_t) { ++effects.copies; }});
    require(reason == nullptr, "the shell starts");
    resetCalc();  // startShell keeps the record, which a process has only once
    effects = {};
}

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool sameState(const CalculatorState& a, const CalculatorState& b) {
    return a.entering == b.entering && a.entryLength == b.entryLength && a.radix == b.radix &&
           a.pendingOperator == b.pendingOperator && a.showBits == b.showBits && a.entryText == b.entryText &&
           sameBits(a.current, b.current) && sameBits(a.accumulator, b.accumulator) && sameBits(a.memory, b.memory) &&
           a.displayCells == b.displayCells && a.displayLine == b.displayLine && a.bitPattern == b.bitPattern &&
           a.clipText == b.clipText;
}

}  // namespace zifferon::fuzz
