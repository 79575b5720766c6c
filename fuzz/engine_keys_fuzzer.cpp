// Any sequence of key codes, as a keyboard, the pointer or zifferon-keys' input delivers them, through the
// engine. The rules, after every key: no undefined behaviour; the entry holds at most 38 typed characters of
// the base's digits, points and commas; the display is one of the forms the formatting makes: blank (a clear),
// the lamps of the value's low 32 bits, or the value's line (the sign position, the number in its base with
// its grouping commas, or without them when they would not fit, right-aligned in 15 cells), where
// hexadecimal and octal show the whole part only while the value keeps its fraction.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine_internal.h"
#include "fuzz_rules.h"
#include "host.h"

using namespace zifferon;
using zifferon::fuzz::require;

namespace {

int beeps = 0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The value line of v in radix 10, 16 or 8, as the formatting rules write it, independently of the engine.
void valueLine(double value, int radix, char* line, std::size_t size) {
    const bool negative = value < 0;
    const double v = negative ? -value : value;
    char number[40];
    if (radix == 10) {
        if (v == 0) {
            std::snprintf(number, sizeof number, "0");
        } else {
            std::snprintf(number, sizeof number, "%.14G", v);
            if (std::strchr(number, 'E')) std::snprintf(number, sizeof number, "%.9G", v);
            if (std::strlen(number) >= 14 && number[13] == '.') number[13] = '\0';
        }
    } else {
        std::snprintf(number, sizeof number, radix == 16 ? "0x%X" : "0%o", static_cast<unsigned>(toWord32(v)));
    }
    std::snprintf(line, size, "%c%s", negative ? '-' : ' ', number);
}

// The grouping commas, placed from the right as the rules say.
void grouped(const char* line, int radix, char* out) {
    const std::size_t length = std::strlen(line);
    const char* point = std::strchr(line, '.');
    const std::size_t pointAt = point ? static_cast<std::size_t>(point - line) : length;
    char reversed[64];
    std::size_t count = 0;
    for (std::size_t i = length; i-- > 0;) {
        reversed[count++] = line[i];
        if (radix == 8 || i == 0) continue;
        const char next = line[i - 1];
        if (radix == 10) {
            const bool group = count >= 3 && isDigit(reversed[count - 1]) && isDigit(reversed[count - 2]) &&
                               isDigit(reversed[count - 3]);
            if (group && isDigit(next) && i - 1 < pointAt) reversed[count++] = ',';
        } else {
            const bool group = count >= 4 && isHexDigit(reversed[count - 1]) && isHexDigit(reversed[count - 2]) &&
                               isHexDigit(reversed[count - 3]) && isHexDigit(reversed[count - 4]);
            if (group && isHexDigit(next)) reversed[count++] = ',';
        }
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    out[count] = '\0';
}

std::array<std::uint8_t, DISPLAY_CELLS> expectedCells(double value, int radix) {
    char line[40], withCommas[64], shown[16];
    valueLine(value, radix, line, sizeof line);
    grouped(line, radix, withCommas);
    std::snprintf(shown, sizeof shown, "%15.15s", std::strlen(withCommas) <= 15 ? withCommas : line);
    std::array<std::uint8_t, DISPLAY_CELLS> cells{};
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        cells[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(glyphOffsets[static_cast<unsigned char>(shown[i])]);
    }
    return cells;
}

void checkState() {
    require(calc.radix == 2 || calc.radix == 8 || calc.radix == 10 || calc.radix == 16, "a known base");
    require(calc.showBits <= 1 && calc.entering <= 1, "flags are 0 or 1");
    require(calc.entryLen >= 0 && calc.entryLen <= MAX_ENTRY_LEN, "at most 38 typed characters");
    require(std::memchr(calc.clipText.data(), '\0', calc.clipText.size()) != nullptr, "the copy text ends");
    if (calc.entering) {
        require(std::strlen(calc.entryText.data()) == static_cast<std::size_t>(calc.entryLen), "entry length");
        for (int i = 1; i < calc.entryLen; ++i) {
            const char c = calc.entryText[static_cast<std::size_t>(i)];
            const char* digit = std::strchr("0123456789abcdef", c);
            require(c == '.' || c == ',' || (c != '\0' && digit && digit - "0123456789abcdef" < calc.radix),
                    "an entry holds digits of its base, points and commas");
        }
    }
    for (const std::uint8_t cell : calc.displayCells) require(cell % GLYPH_PITCH == 0 && cell <= 138, "a glyph");
    if (calc.showBits) {
        require(calc.radix == 2, "the lamps show in binary only");
        require(calc.bitPattern == toWord32(calc.current), "the lamps show the value's low 32 bits");
        return;
    }
    const std::array<std::uint8_t, DISPLAY_CELLS> blank{};
    if (calc.displayCells == blank) return;  // a clear
    require(calc.radix != 2, "binary shows the lamps or a blank display");
    if (!std::isfinite(calc.current)) return;  // its text is the implementer's choice
    require(calc.displayCells == expectedCells(calc.current, calc.radix), "the display shows the value's line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        buildGlyphOffsets();
        installHost(HostEffects{.beep = [] { ++beeps; }});
        return true;
    }();
    (void)started;
    resetCalc();
    for (std::size_t i = 0; i < size; ++i) {
        handleKey(data[i]);
        checkState();
    }
    return 0;
}
