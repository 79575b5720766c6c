#include "engine_internal.h"

namespace zifferon {

std::uint32_t toWord32(double value) {
    // Only values in (-2^63 - 1, 2^63) truncate to a signed 64-bit integer. Everything else (a magnitude of
    // 2^63 or more, an infinity, a NaN) gives the pattern 0, as a non-trapping FPU's invalid-conversion
    // default (the lowest 64-bit integer) would; the comparisons are false for a NaN.
    constexpr double LIMIT = 9223372036854775808.0;  // 2^63
    if (!(value > -LIMIT && value < LIMIT)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

double fromWord32(std::uint32_t pattern) { return static_cast<double>(pattern); }

}  // namespace zifferon
