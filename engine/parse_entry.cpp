#include "engine_internal.h"

namespace zifferon {

namespace {

// Digit value of an entry character, or -1 for a character that counts for nothing.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Accumulates digit by digit, each step rounded to a double, so that long entries come out as the
// calculator has always computed them (3.14159 lands one unit above the nearest double).
void parseEntry() {
    const double radix = calc.radix;
    double divisor = 1.0;
    const double sign = calc.entryText[0] == '-' ? -1.0 : 1.0;
    double value = 0.0;

    int i = 1;
    for (; i < ENTRY_SIZE && calc.entryText[i] != '\0' && calc.entryText[i] != '.'; ++i) {
        const int d = digitValue(calc.entryText[i]);
        if (d < 0) continue;
        value = radix * value;
        value = value + d;
    }
    if (i < ENTRY_SIZE && calc.entryText[i] == '.') {
        for (++i; i < ENTRY_SIZE && calc.entryText[i] != '\0'; ++i) {
            const int d = digitValue(calc.entryText[i]);
            if (d < 0) continue;
            divisor = radix * divisor;
            // The quotient is rounded to a double before it is added.
            const double place = d / divisor;
            value = value + place;
        }
    }
    calc.current = sign * value;
}

}  // namespace zifferon
