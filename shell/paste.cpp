#include "paste.h"

#include <cstdint>
#include <cstring>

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

bool isSeparator(char c) { return c == ',' || c == '_' || c == '\'' || c == ' '; }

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
    int pointAt = -1;  // number of digits in front of the point, -1 without a point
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

// Reads digits, one point and separators from text[i, end) in base radix; false at anything else. A
// separator stands alone between two digits: "1,000" and "1 000" are read, "1,,000", "1  000" (two
// numbers) and "1,.5" are not. Group sizes are not checked: "1,23" reads as 123.
bool readDigits(const char* text, std::size_t i, std::size_t end, int radix, Digits& digits) {
    bool afterDigit = false;
    for (; i < end; ++i) {
        const char c = text[i];
        const int d = digitValue(c);
        if (d >= 0) {
            if (d >= radix) return false;
            digits.value[static_cast<std::size_t>(digits.count++)] = static_cast<std::uint8_t>(d);
            afterDigit = true;
        } else if (c == '.') {
            if (digits.pointAt >= 0) return false;
            digits.pointAt = digits.count;
            afterDigit = false;
        } else if (isSeparator(c)) {
            if (!afterDigit || i + 1 >= end || digitValue(text[i + 1]) < 0) return false;
            afterDigit = false;
        } else {
            return false;
        }
    }
    return digits.count > 0;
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
    const int integerEnd = digits.pointAt >= 0 ? digits.pointAt : digits.count;
    int first = 0;
    while (first < integerEnd - 1 && digits.value[static_cast<std::size_t>(first)] == 0) ++first;
    if (integerEnd == 0 && !addKey(keys, '0')) return false;
    for (int k = first; k < digits.count; ++k) {
        if (k == digits.pointAt && !addKey(keys, '.')) return false;
        if (!addKey(keys, KEY_DIGITS[digits.value[static_cast<std::size_t>(k)]])) return false;
    }
    return digits.pointAt != digits.count || addKey(keys, '.');
}

// The whole number the digits of base from say, written in base to. A fraction other than zeros is
// refused: the entry of another base could only approximate it.
bool typeConverted(const Digits& digits, int from, int to, PasteKeys& keys) {
    const int integerEnd = digits.pointAt >= 0 ? digits.pointAt : digits.count;
    for (int k = integerEnd; k < digits.count; ++k) {
        if (digits.value[static_cast<std::size_t>(k)] != 0) return false;
    }
    Whole whole;
    for (int k = 0; k < integerEnd; ++k) {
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

    Digits digits;
    if (!readDigits(text, i, end, from, digits)) return keys;
    const bool typed = from == radix ? typeAsWritten(digits, keys) : typeConverted(digits, from, radix, keys);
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
        for (int k = 0; k < keys.length; ++k) handleKey(static_cast<unsigned char>(keys.keys[static_cast<std::size_t>(k)]));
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
