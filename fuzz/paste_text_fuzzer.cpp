// A pasted text, as any program that owns the clipboard may give it, into a calculator in any base and state.
// The input: a byte choosing the base (its low 2 bits: decimal, hexadecimal, octal, binary), a byte counting
// the keys typed before the paste (a full entry of 38 digits among them), those keys, then the text. The rules: a paste
// is all or nothing; a refused one beeps once and leaves the state exactly as it was; an accepted one asks for one
// paint, and is what typing its keys (CE first over an entry) gives, every key accepted by the calculator.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_state.h"
#include "paste.h"

using namespace zifferon;
using namespace zifferon::fuzz;

namespace {

constexpr char BASE_KEYS[] = "DHOB";

void typeAll(const char* keys, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) typeKey(static_cast<unsigned char>(keys[i]));
}

// The keys a paste may type in radix: its digits, one point (decimal only), the sign change last.
void checkKeys(const PasteKeys& keys, int radix) {
    require(keys.length > 0 && keys.length <= MAX_ENTRY_LEN, "an accepted paste types 1 to 39 keys");
    int points = 0;
    for (int i = 0; i < keys.length; ++i) {
        const char key = keys.keys[static_cast<std::size_t>(i)];
        const char* digit = std::strchr("0123456789abcdef", key);
        if (key == '.') {
            ++points;
        } else if (key == '_') {
            require(i == keys.length - 1, "the sign change comes last");
        } else {
            require(key != '\0' && digit != nullptr && digit - "0123456789abcdef" < radix, "only digits of the base");
        }
    }
    require(points <= 1 && (points == 0 || radix == 10), "at most one point, and only in decimal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char base = BASE_KEYS[data[0] & 3];
    const std::size_t before = std::min<std::size_t>(data[1], size - 2);
    const char* keys = reinterpret_cast<const char*>(data + 2);
    const char* text = keys + before;
    const std::size_t length = size - 2 - before;

    startCounting();
    typeKey(static_cast<unsigned char>(base));
    typeAll(keys, before);
    const CalculatorState start = calculatorState();
    effects = {};
    pasteText(text, length);
    const CalculatorState pasted = calculatorState();

    const PasteKeys expected = pasteKeys(text, length, start.radix);
    const bool hasNul = std::memchr(text, '\0', length) != nullptr;
    if (effects.beeps > 0) {
        require(effects.beeps == 1 && effects.repaints == 0, "a refused paste beeps once and paints nothing");
        require(sameState(start, pasted), "a refused paste changes nothing");
        return 0;
    }
    require(effects.repaints == 1, "an accepted paste asks for one paint");
    require(!hasNul && length <= MAX_PASTE_LENGTH, "a text with a NUL or over 256 bytes is refused");
    checkKeys(expected, start.radix);

    // The same keys typed one by one into the same calculator: each accepted, the same state at the end.
    startCounting();
    typeKey(static_cast<unsigned char>(base));
    typeAll(keys, before);
    if (calculatorState().entering) typeKey('u');
    effects = {};
    typeAll(expected.keys.data(), static_cast<std::size_t>(expected.length));
    require(effects.beeps == 0, "the calculator accepts every key an accepted paste types");
    require(sameState(calculatorState(), pasted), "a paste is its keys typed");
    return 0;
}
