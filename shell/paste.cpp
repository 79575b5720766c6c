#include "paste.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine.h"
#include "shell_effects.h"

namespace zifferon {

namespace {

constexpr int MAX_TYPED = MAX_ENTRY_LEN - 1;  // characters behind the sign position
constexpr char KEY_DIGITS[] = "0123456789abcdef";

// The ASCII white space; a line copied from a terminal brings its line feed. No other character is blank.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The value of a digit character in any base up to 36, so that a letter beyond the base is told apart
// from a character that is no digit at all; -1 for the latter.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

// What may stand between two digits, one kind in a number. '_', a programming language's digit separator,
// may stand anywhere; the others group the integer part as people write it, so their groups are checked.
constexpr std::string_view SEPARATORS[] = {
    "_",
    ",",
    "'",
    " ",
    "\xC2\xA0",      // U+00A0 NO-BREAK SPACE, as spreadsheets copy a grouped number
    "\xE2\x80\xAF",  // U+202F NARROW NO-BREAK SPACE, today's French grouping
    "\xE2\x80\x89",  // U+2009 THIN SPACE
};
constexpr int FREE_SEPARATOR = 0;

// The index in SEPARATORS of the separator at text[i], -1 for none.
int separatorAt(const char* text, std::size_t i, std::size_t end) {
    const std::string_view rest(text + i, end - i);
    for (int k = 0; k < static_cast<int>(std::size(SEPARATORS)); ++k) {
        if (rest.substr(0, SEPARATORS[k].size()) == SEPARATORS[k]) return k;
    }
    return -1;
}

// The digits in a group, as the display groups them: 1,234,567 and 0xDEAD,BEEF. Octal is grouped as
// decimal; binary in nibbles or bytes, as its lamps are read, whichever its second group has.
int groupSize(int radix) {
    switch (radix) {
    case 10:
    case 8: return 3;
    case 16: return 4;
    default: return 0;
    }
}

// Checks the groups of an integer part as separators and its end close them: the first of 1 to size
// digits, every later one of exactly size. So 1,234 and 1 234 567 pass; 1,5, 12,34 and 1,234,5678 do not.
struct Grouping {
    int size;        // 0 in binary until a later group tells 4 or 8
    int groups = 0;  // groups closed so far
    int first = 0;   // digits of the first group
    int digits = 0;  // digits of the group being read

    bool close() {
        const int count = digits;
        digits = 0;
        if (groups++ == 0) {
            first = count;
            return true;
        }
        if (size == 0 && (count == 4 || count == 8)) size = count;
        return count == size && first <= size;
    }
};

// A whole number of up to 160 bits, least significant word first: 38 hexadecimal digits (2^152) are the
// most any entry holds, so a value that does not fit here fits no entry in any base.
struct Whole {
    static constexpr int WORDS = 5;
    std::array<std::uint32_t, WORDS> words{};

    // this = this * radix + digit; false when the result needs more than 160 bits.
    bool pushDigit(unsigned radix, unsigned digit) {
        std::uint64_t carry = digit;
        for (std::uint32_t& w : words) {
            const std::uint64_t v = static_cast<std::uint64_t>(w) * radix + carry;
            w = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        return carry == 0;
    }

    // this = this / radix; returns the remainder.
    unsigned popDigit(unsigned radix) {
        std::uint64_t rest = 0;
        for (int i = WORDS - 1; i >= 0; --i) {
            const std::uint64_t v = (rest << 32) | words[i];
            words[i] = static_cast<std::uint32_t>(v / radix);
            rest = v % radix;
        }
        return static_cast<unsigned>(rest);
    }

    bool isZero() const {
        for (std::uint32_t w : words) {
            if (w != 0) return false;
        }
        return true;
    }
};

// The digits of a number as read from the text, in the base it was written in.
struct Digits {
    std::array<std::uint8_t, MAX_PASTE_LENGTH> value{};
    int count = 0;
    int pointAt = -1;     // number of digits in front of the point, -1 without a point
    int exponent = 0;     // the power of ten written behind a decimal number's E
    bool scaled = false;  // an exponent was written

    int integerEnd() const { return pointAt >= 0 ? pointAt : count; }
    bool fractionIsZero() const {
        for (int k = integerEnd(); k < count; ++k) {
            if (value[static_cast<std::size_t>(k)] != 0) return false;
        }
        return true;
    }
};

// The base a prefix names; 0 when text[i] does not start one. In hexadecimal mode "0b1" is the binary 1,
// not the hexadecimal B1: a prefix always reads as a prefix.
int prefixRadix(const char* text, std::size_t i, std::size_t end) {
    if (i + 1 >= end || text[i] != '0') return 0;
    switch (text[i + 1]) {
    case 'x':
    case 'X': return 16;
    case 'b':
    case 'B': return 2;
    case 'o':
    case 'O': return 8;
    default: return 0;
    }
}

// The length of a C or C++ integer suffix (u, l, ul, lu, ll, ull, llu) ending text[i, end), 0 for none:
// 0xFFu and 255L are read as the number they write. Each letter may have either case, so lL passes too.
std::size_t suffixLength(const char* text, std::size_t i, std::size_t end) {
    constexpr std::string_view SUFFIXES[] = {"ull", "llu", "ul", "lu", "ll", "u", "l"};  // the longest first
    for (std::string_view suffix : SUFFIXES) {
        if (end - i < suffix.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < suffix.size(); ++k) {
            const char c = text[end - suffix.size() + k];
            same = same && (c == suffix[k] || c == suffix[k] - 'a' + 'A');
        }
        if (same) return suffix.size();
    }
    return 0;
}

// Reads E, a sign and decimal digits from text[i, end) into digits.exponent; false at anything else.
bool readExponent(const char* text, std::size_t i, std::size_t end, Digits& digits) {
    // Far beyond what a 38-character entry holds, yet small enough to shift the point without overflow; also
    // 0E99999 is refused, as no display writes it.
    constexpr int EXPONENT_LIMIT = 9999;
    digits.scaled = true;
    ++i;  // the E
    const bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == end) return false;
    int exponent = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        exponent = exponent * 10 + (text[i] - '0');
        if (exponent > EXPONENT_LIMIT) return false;
    }
    digits.exponent = negative ? -exponent : exponent;
    return true;
}

// Reads digits of base radix, one point, separators and, in decimal, an exponent from text[i, end); false
// at anything else. A separator stands alone between two digits: "1,000" and "1 000" are read, "1,,000",
// "1  000" (two numbers), "1,.5" and "1._5" are not, and grouping separators stand only in front of the
// point, so 1.234,50 is refused, not read as 1.2345.
bool readDigits(const char* text, std::size_t i, std::size_t end, int radix, Digits& digits) {
    Grouping grouping{groupSize(radix)};
    // '_' counts as a kind of its own, so 1_000,000 (two ways of grouping at once) is refused.
    int kind = -1;  // the separator this number uses, -1 until one is met
    bool afterDigit = false;
    // The integer part ends at the point, an exponent or the text's end; its last group closes there.
    auto integerPartEnds = [&] { return grouping.groups == 0 || grouping.close(); };
    while (i < end) {
        const char c = text[i];
        const int d = digitValue(c);
        if (d >= 0 && d < radix) {
            digits.value[static_cast<std::size_t>(digits.count++)] = static_cast<std::uint8_t>(d);
            if (digits.pointAt < 0) ++grouping.digits;
            afterDigit = true;
            ++i;
            continue;
        }
        if (radix == 10 && (c == 'e' || c == 'E')) {
            if (digits.count == 0 || (!afterDigit && digits.pointAt != digits.count)) return false;
            if (digits.pointAt < 0 && !integerPartEnds()) return false;
            return readExponent(text, i, end, digits);
        }
        if (c == '.') {
            if (digits.pointAt >= 0 || !integerPartEnds()) return false;
            digits.pointAt = digits.count;
            afterDigit = false;
            ++i;
            continue;
        }
        const int separator = separatorAt(text, i, end);
        if (separator < 0 || !afterDigit || (kind >= 0 && separator != kind)) return false;
        i += SEPARATORS[separator].size();
        const int next = i < end ? digitValue(text[i]) : -1;
        if (next < 0 || next >= radix) return false;
        if (separator != FREE_SEPARATOR && (digits.pointAt >= 0 || !grouping.close())) return false;
        kind = separator;
        afterDigit = false;
    }
    return digits.count > 0 && (digits.pointAt >= 0 || integerPartEnds());
}

// Appends key to keys; false when the entry could not hold it.
bool addKey(PasteKeys& keys, char key) {
    if (keys.length >= MAX_TYPED) return false;
    keys.keys[static_cast<std::size_t>(keys.length++)] = key;
    return true;
}

// The digits as written: the integer part without its leading zeros (but at least one digit, so that a
// '.' never starts the entry, where it would read the last entry's point), then the point and fraction.
bool typeAsWritten(const Digits& digits, PasteKeys& keys) {
    const int integerEnd = digits.integerEnd();
    int first = 0;
    while (first < integerEnd - 1 && digits.value[static_cast<std::size_t>(first)] == 0) ++first;
    if (integerEnd == 0 && !addKey(keys, '0')) return false;
    for (int k = first; k < digits.count; ++k) {
        if (k == digits.pointAt && !addKey(keys, '.')) return false;
        if (!addKey(keys, KEY_DIGITS[digits.value[static_cast<std::size_t>(k)]])) return false;
    }
    return digits.pointAt != digits.count || addKey(keys, '.');
}

// The plain decimal digits of a number written with an exponent, as short as they go: 9.9999998E+15
// types 9999999800000000, 1.5e-7 types 0.00000015 and 2.50E1 types 25.
bool typeScaled(const Digits& digits, PasteKeys& keys) {
    int first = 0, last = digits.count;
    while (first < last && digits.value[static_cast<std::size_t>(first)] == 0) ++first;
    while (last > first && digits.value[static_cast<std::size_t>(last - 1)] == 0) --last;
    if (first == last) return addKey(keys, '0');
    // How many of the digits value[first, last) stand in front of the point; zeros fill in on either side.
    const int pointAt = digits.integerEnd() - first + digits.exponent;
    if (pointAt <= 0) {
        if (!addKey(keys, '0') || !addKey(keys, '.')) return false;
        for (int k = pointAt; k < 0; ++k) {
            if (!addKey(keys, '0')) return false;
        }
    }
    for (int k = first; k < last; ++k) {
        if (pointAt > 0 && k - first == pointAt && !addKey(keys, '.')) return false;
        if (!addKey(keys, KEY_DIGITS[digits.value[static_cast<std::size_t>(k)]])) return false;
    }
    for (int k = last - first; k < pointAt; ++k) {
        if (!addKey(keys, '0')) return false;
    }
    return true;
}

// The whole number the integer digits of base from say, written in base to.
bool typeWhole(const Digits& digits, int from, int to, PasteKeys& keys) {
    Whole whole;
    for (int k = 0; k < digits.integerEnd(); ++k) {
        if (!whole.pushDigit(static_cast<unsigned>(from), digits.value[static_cast<std::size_t>(k)])) return false;
    }
    std::array<char, MAX_TYPED> reversed{};
    int count = 0;
    do {
        if (count == MAX_TYPED) return false;
        reversed[static_cast<std::size_t>(count++)] = KEY_DIGITS[whole.popDigit(static_cast<unsigned>(to))];
    } while (!whole.isZero());
    while (count > 0) addKey(keys, reversed[static_cast<std::size_t>(--count)]);
    return true;
}

}  // namespace

PasteKeys pasteKeys(const char* text, std::size_t length, int radix) {
    PasteKeys keys;
    if (length == 0 || length > MAX_PASTE_LENGTH) return keys;
    std::size_t i = 0, end = length;
    while (i < end && isSpace(text[i])) ++i;
    while (end > i && isSpace(text[end - 1])) --end;

    // The sign stands right in front of the prefix or the digits: "- 5" and "0x-5" are refused.
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    } else if (end - i >= 3 && std::memcmp(text + i, "\xE2\x88\x92", 3) == 0) {  // U+2212 MINUS SIGN
        negative = true;
        i += 3;
    }

    int from = prefixRadix(text, i, end);
    if (from != 0) {
        i += 2;
    } else {
        from = radix;
    }
    const std::size_t suffix = suffixLength(text, i, end);

    Digits digits;
    if (!readDigits(text, i, end - suffix, from, digits)) return keys;
    if (suffix != 0 && (digits.pointAt >= 0 || digits.scaled)) return keys;  // 1.5u is no C literal
    bool typed = false;
    if (from == 10 && radix == 10) {
        typed = digits.scaled ? typeScaled(digits, keys) : typeAsWritten(digits, keys);
    } else {
        // Only decimal shows a fraction: one typed into another base would be used by the next operation
        // without ever being shown (0x1.8 shows 0x1), and one converted could only be approximated. A
        // fraction of zeros is left out, so f.00 types f and a digit typed next extends the whole number.
        typed = digits.fractionIsZero() && typeWhole(digits, from, radix, keys);
    }
    if (!typed) return PasteKeys{};
    if (negative) keys.keys[static_cast<std::size_t>(keys.length++)] = '_';
    return keys;
}

void applyPaste(const PasteKeys& keys) {
    // Copied as bytes, so that a refused paste leaves calc exactly as it found it.
    CalcState saved;
    std::memcpy(&saved, &calc, sizeof calc);
    bool refused = keys.length == 0;
    if (!refused) {
        // The keys' own repaint requests are dropped: the paste asks for its one paint at the end.
        holdEngineEffects();
        if (calc.entering) handleKey('u');
        // After a refused key the rest changes nothing that counts: calc is put back.
        for (int k = 0; k < keys.length; ++k)
            handleKey(static_cast<unsigned char>(keys.keys[static_cast<std::size_t>(k)]));
        refused = releaseEngineEffects() != 0;
    }
    const BackendEffects& effects = backendEffects();
    if (refused) {
        std::memcpy(&calc, &saved, sizeof calc);
        if (effects.beep) effects.beep();
    } else if (effects.repaint) {
        effects.repaint();
    }
}

}  // namespace zifferon
