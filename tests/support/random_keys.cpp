#include "random_keys.h"

#include <random>
#include <string_view>

namespace zifferon::support {

namespace {

// Digits and the point come up most; then operators and the keys that end an entry; then modes, memory,
// word operations, editing, the copy key and codes that mean nothing.
constexpr std::string_view COMMON = "0123456789abcdef.";
constexpr std::string_view OPERATORS = "+-*/&|^S=x\r\n";
constexpr std::string_view OTHERS = "DHOB~<>tTmMrRpP_uU,\b\x1b gq#AX\x7f";

}  // namespace

std::vector<std::string> randomKeySequences(unsigned seed, std::size_t count, std::size_t maxLength) {
    // The engine of the standard library whose output the standard fixes, so every platform gets the same.
    std::mt19937 random(seed);
    std::vector<std::string> sequences;
    sequences.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = 1 + random() % maxLength;
        std::string keys;
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned kind = random() % 10;
            const std::string_view from = kind < 6 ? COMMON : kind < 8 ? OPERATORS : OTHERS;
            keys += from[random() % from.size()];
        }
        sequences.push_back(std::move(keys));
    }
    return sequences;
}

}  // namespace zifferon::support
