#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "effects.h"
#include "engine_internal.h"

namespace zifferon {

std::array<std::uint16_t, 256> glyphOffsets;

void buildGlyphOffsets() {
    glyphOffsets.fill(0);
    for (int k = 0; k < GLYPH_COUNT; ++k) {
        glyphOffsets[static_cast<unsigned char>(GLYPH_CHARS[k])] = static_cast<std::uint16_t>(GLYPH_PITCH * k);
    }
}

namespace {

constexpr int VALUE_LINE_SIZE = 22;  // sign position, up to 20 characters of "%.14G", NUL
constexpr int GROUPED_LINE_SIZE = 40;

#ifdef _WIN32
// The Windows program never calls setlocale, so its C library stays in the "C" locale: nothing to switch.
template <typename... Args>
void formatC(char* out, std::size_t size, const char* format, Args... args) {
    std::snprintf(out, size, format, args...);
}
#else
// Number texts are always written with a '.' whatever locale the host has set. newlocale for "C" hands out
// the C library's built-in locale object, so this costs nothing per key.
const locale_t C_LOCALE = newlocale(LC_ALL_MASK, "C", locale_t{});

template <typename... Args>
void formatC(char* out, std::size_t size, const char* format, Args... args) {
    const locale_t previous = uselocale(C_LOCALE);
    std::snprintf(out, size, format, args...);
    uselocale(previous);
}
#endif

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Decimal number text of a non-negative v: 14 significant digits, or 9 where that needs an exponent.
void formatDecimal(double v, char* out) {
    // Infinities and NaNs (from a division by zero or an overflow) read as "Error": every letter of it has
    // a glyph, and a negative infinity keeps its "-" in the sign position.
    if (!std::isfinite(v)) {
        std::strcpy(out, "Error");
        return;
    }
    if (v == 0) v = 0.0;  // a negative zero shows as 0
    formatC(out, VALUE_LINE_SIZE - 1, "%.14G", v);
    if (std::strchr(out, 'E')) formatC(out, VALUE_LINE_SIZE - 1, "%.9G", v);
    // 13 integer digits and one fraction digit: 1234567890123.5 shows 1234567890123.
    if (std::strlen(out) >= 14 && out[13] == '.') out[13] = '\0';
}

// "0x" or "0" and the digits of the low 32 bits of the truncated magnitude.
void formatWord(double v, int radix, char* out) {
    std::uint32_t w = toWord32(v);
    char* digits = out;
    *digits++ = '0';
    if (radix == 16) *digits++ = 'x';
    char* end = digits;
    do {
        *end++ = DIGIT_CHARS[w % static_cast<unsigned>(radix)];
        w /= static_cast<unsigned>(radix);
    } while (w != 0);
    *end = '\0';
    for (char* a = digits; a < --end; ++a) {
        const char t = *a;
        *a = *end;
        *end = t;
    }
}

// Builds the grouped line right to left, placing a ',' in front of each full group of digits:
// " 1234567" becomes " 1,234,567" and " 0xFFFFFFFF" becomes " 0xFFFF,FFFF".
void groupLine(const char* line, int radix, char* grouped) {
    const int len = static_cast<int>(std::strlen(line));
    if (radix != 10 && radix != 16) {
        std::memcpy(grouped, line, static_cast<std::size_t>(len) + 1);
        return;
    }
    const char* dot = std::strchr(line, '.');
    const int dotPos = dot ? static_cast<int>(dot - line) : len + 1;
    const int groupSize = radix == 10 ? 3 : 4;
    auto inGroup = radix == 10 ? isDecimalDigit : isHexDigit;

    int pos = GROUPED_LINE_SIZE - 1;
    grouped[pos] = '\0';
    for (int src = len - 1; src >= 0; --src) {
        grouped[--pos] = line[src];
        bool full = true;
        for (int k = 0; k < groupSize && full; ++k) full = inGroup(grouped[pos + k]);
        const int next = src - 1;
        if (full && next >= 0 && inGroup(line[next]) && (radix == 16 || next < dotPos)) grouped[--pos] = ',';
    }
    std::memmove(grouped, grouped + pos, static_cast<std::size_t>(GROUPED_LINE_SIZE - pos));
}

}  // namespace

void showValue() {
    if (calc.radix == 2) {
        calc.bitPattern = toWord32(calc.current);
        showBitPattern();
        return;
    }
    char valueLine[VALUE_LINE_SIZE];
    double v = calc.current;
    valueLine[0] = ' ';
    if (calc.current < 0) {
        valueLine[0] = '-';
        v = -calc.current;
    }
    if (calc.radix == 10) {
        formatDecimal(v, valueLine + 1);
    } else {
        formatWord(v, calc.radix, valueLine + 1);
    }
    char grouped[GROUPED_LINE_SIZE];
    groupLine(valueLine, calc.radix, grouped);
    setDisplayLine(std::strlen(grouped) <= DISPLAY_CELLS ? grouped : valueLine);
}

void setDisplayLine(const char* text) {
    const char* clip = text[0] == ' ' ? text + 1 : text;
    std::snprintf(calc.clipText.data(), calc.clipText.size(), "%s", clip);
    char shown[DISPLAY_CELLS + 1];
    formatC(shown, sizeof shown, "%15.15s", text);
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        calc.displayCells[i] = static_cast<std::uint8_t>(glyphOffsets[static_cast<unsigned char>(shown[i])]);
    }
    calc.showBits = 0;
    requestRepaint();
}

void showBitPattern() {
    calc.showBits = 1;
    requestRepaint();
}

}  // namespace zifferon
