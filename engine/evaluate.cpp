#include "engine_internal.h"

namespace zifferon {

namespace {

std::uint32_t shiftPattern(double left, double count) {
    // A negative count shifts right by its magnitude; zero, -0.0 and NaN shift left.
    const bool right = count < 0;
    const std::uint32_t pattern = toWord32(left);
    const std::uint32_t places = toWord32(right ? -count : count) & 0xFFu;
    // Shifting 32 places or more moves every bit out: the pattern becomes 0 either way.
    if (places >= 32) return 0;
    return right ? pattern >> places : pattern << places;
}

}  // namespace

// 2 + 3 * 4 = gives 20: each operator key settles the one before it, with no precedence.
void evaluatePending() {
    if (!calc.entering) return;
    calc.entering = 0;
    calc.entryLen = 0;

    const double left = calc.accumulator;
    const double right = calc.current;
    double result = right;
    switch (calc.pendingOp) {
    case '+': result = left + right; break;
    case '-': result = left - right; break;
    case '*': result = left * right; break;
    case '/': result = left / right; break;  // x/0 gives an infinity or NaN, which flows on
    case '&': result = fromWord32(toWord32(left) & toWord32(right)); break;
    case '|': result = fromWord32(toWord32(left) | toWord32(right)); break;
    case '^': result = fromWord32(toWord32(left) ^ toWord32(right)); break;
    case 'S': result = fromWord32(shiftPattern(left, right)); break;
    default: break;  // none pending, or '=': the entry stands as it is
    }
    calc.current = result;
    calc.accumulator = calc.current;
    calc.pendingOp = 0;
    showValue();
}

}  // namespace zifferon
