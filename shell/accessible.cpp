#include "accessible.h"

#include <cstring>

#include "announcement.h"
#include "calc_state.h"
#include "engine.h"
#include "keypad.h"
#include "shell_effects.h"

namespace zifferon {

namespace {

// The key of grid cell (row, column) as the face draws it: 21 x 11 pixels at (24 column + 4, 16 row + 4).
constexpr FaceRect cell(int row, int column) {
    // Cell (4, 2) starts at x = 24 * 2 + 4 = 52, y = 16 * 4 + 4 = 68. The pitch leaves gaps of 3
    // pixels across and 5 down between neighbouring keys.
    return {static_cast<std::int16_t>(24 * column + 4), static_cast<std::int16_t>(16 * row + 4), 21, 11};
}
// Spans two rows: 16 pixels of row pitch plus the 11 of a single key make the height of 27.
constexpr FaceRect EQUALS_KEY{100, 116, 21, 27};  // column 4 of rows 7 and 8

// Meant for the ASCII characters of the table: where char is signed, a negative one would widen to
// a huge code point.
constexpr PressedKey typed(char c) { return {Key::Character, static_cast<char32_t>(c), 0}; }
// Escape and backspace are identified by the key itself, so their character stays 0.
constexpr PressedKey ESCAPE{Key::Escape, 0, 0};
constexpr PressedKey BACKSPACE{Key::BackSpace, 0, 0};

}  // namespace

// clang-format off
const std::array<AccessibleKey, ACCESSIBLE_KEY_COUNT> ACCESSIBLE_KEYS = {{
    /* code  name           description                                                     binding     face */
    {0x1B, "clear all",     "Clears the value, the entry and the pending operation",        ESCAPE,     cell(0, 4)},
    {'D',  "decimal",       "Shows and types numbers in decimal",                           typed('D'), cell(1, 0)},
    {'H',  "hexadecimal",   "Shows and types numbers in hexadecimal",                       typed('H'), cell(1, 1)},
    {'O',  "octal",         "Shows and types numbers in octal",                             typed('O'), cell(1, 2)},
    {'B',  "binary",        "Shows the low 32 bits as lamps and types binary digits",       typed('B'), cell(1, 3)},
    {0x08, "delete",        "Deletes the last character typed",                             BACKSPACE,  cell(1, 4)},
    {'t',  "store",         "Stores the value in the memory",                               typed('t'), cell(2, 0)},
    {'r',  "recall",        "Brings back the value in the memory",                          typed('r'), cell(2, 1)},
    {'m',  "add to memory", "Adds the value to the memory",                                 typed('m'), cell(2, 2)},
    {'<',  "shift left",    "Shifts the 32 bits of the value left by one",                  typed('<'), cell(2, 3)},
    {'>',  "shift right",   "Shifts the 32 bits of the value right by one",                 typed('>'), cell(2, 4)},
    {'S',  "shift by",      "Shifts the bits by the count that follows, right if negative", typed('S'), cell(3, 0)},
    {'d',  "hex digit D",   "Types the hexadecimal digit D, thirteen",                      typed('d'), cell(3, 1)},
    {'e',  "hex digit E",   "Types the hexadecimal digit E, fourteen",                      typed('e'), cell(3, 2)},
    {'f',  "hex digit F",   "Types the hexadecimal digit F, fifteen",                       typed('f'), cell(3, 3)},
    {'/',  "divide",        "Divides by the number that follows",                           typed('/'), cell(3, 4)},
    {'~',  "invert",        "Inverts all 32 bits of the value",                             typed('~'), cell(4, 0)},
    {'a',  "hex digit A",   "Types the hexadecimal digit A, ten",                           typed('a'), cell(4, 1)},
    {'b',  "hex digit B",   "Types the hexadecimal digit B, eleven",                        typed('b'), cell(4, 2)},
    {'c',  "hex digit C",   "Types the hexadecimal digit C, twelve",                        typed('c'), cell(4, 3)},
    {'*',  "multiply",      "Multiplies by the number that follows",                        typed('*'), cell(4, 4)},
    {'|',  "or",            "Bitwise or with the number that follows",                      typed('|'), cell(5, 0)},
    {'7',  "7",             "Types the digit 7",                                            typed('7'), cell(5, 1)},
    {'8',  "8",             "Types the digit 8",                                            typed('8'), cell(5, 2)},
    {'9',  "9",             "Types the digit 9",                                            typed('9'), cell(5, 3)},
    {'-',  "minus",         "Subtracts the number that follows",                            typed('-'), cell(5, 4)},
    {'&',  "and",           "Bitwise and with the number that follows",                     typed('&'), cell(6, 0)},
    {'4',  "4",             "Types the digit 4",                                            typed('4'), cell(6, 1)},
    {'5',  "5",             "Types the digit 5",                                            typed('5'), cell(6, 2)},
    {'6',  "6",             "Types the digit 6",                                            typed('6'), cell(6, 3)},
    {'+',  "plus",          "Adds the number that follows",                                 typed('+'), cell(6, 4)},
    {'^',  "exclusive or",  "Bitwise exclusive or with the number that follows",            typed('^'), cell(7, 0)},
    {'1',  "1",             "Types the digit 1",                                            typed('1'), cell(7, 1)},
    {'2',  "2",             "Types the digit 2",                                            typed('2'), cell(7, 2)},
    {'3',  "3",             "Types the digit 3",                                            typed('3'), cell(7, 3)},
    {'=',  "equals",        "Works out the result",                                         typed('='), EQUALS_KEY},
    {'u',  "clear entry",   "Clears the number being typed",                                typed('u'), cell(8, 0)},
    {'0',  "0",             "Types the digit 0",                                            typed('0'), cell(8, 1)},
    {'.',  "point",         "Types the decimal point",                                      typed('.'), cell(8, 2)},
    {'_',  "change sign",   "Changes the sign of the number",                               typed('_'), cell(8, 3)},
}};
// clang-format on

void pressAccessibleKey(int index) {
    if (index < 0 || index >= ACCESSIBLE_KEY_COUNT) return;
    const std::uint8_t code = ACCESSIBLE_KEYS[static_cast<std::size_t>(index)].code;
    noteKey(code);
    handleKey(code);
}

// Gives the table index of the key at a face point, or -1. Points outside the face are rejected
// before keyAt is asked.
int accessibleKeyAt(std::int16_t x, std::int16_t y) {
    if (x < 0 || y < 0 || x >= FACE_WIDTH || y >= FACE_HEIGHT) return -1;
    const std::uint8_t code = keyAt(x, y);
    // Every code but the display's copy is on exactly one key.
    for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
        if (ACCESSIBLE_KEYS[static_cast<std::size_t>(i)].code == code) return i;
    }
    // Reached when the code has no row: the display's copy area gives -1, just like a point
    // outside the face.
    return -1;
}

namespace {

// Appends to a SpokenText and never past its end.
struct Speech {
    SpokenText out;
    // Text that doesn't fit is cut off silently. The terminator is rewritten after every call, so
    // out.text needs room for MAX_SPOKEN_LENGTH characters and one NUL.
    void add(const char* words) {
        for (; *words && out.length < MAX_SPOKEN_LENGTH; ++words) out.text[out.length++] = *words;
        out.text[out.length] = '\0';
    }
    // Goes through the string version so that the length limit and the terminator are handled in
    // one place.
    void add(char c) {
        const char one[] = {c, '\0'};
        add(one);
    }
};

// "D E A. D, B E E F" for "DEAD,BEEF": each digit on its own, a group comma kept as a pause. espeak-ng reads
// a lone "A" followed by another word as the article ("D E A D" as "dee ee uh dee"); "A." it reads as the
// letter, and braille shows it as the letter.
void spellDigits(Speech& speech, const char* digits) {
    for (const char* c = digits; *c; ++c) {
        if (*c == ',') {
            // No space goes before the comma; the next digit brings its own, which gives "D, B".
            speech.add(',');
            continue;
        }
        if (c != digits) speech.add(' ');
        speech.add(*c);
        if (*c == 'A') speech.add('.');
    }
}

// The exact length tells lamps from a number made of the same digits: 101 is too short and is read
// as a decimal number.
bool isLampText(const DisplayText& shown) {
    if (shown.length != 32) return false;
    for (std::size_t i = 0; i < 32; ++i) {
        if (shown.text[i] != '0' && shown.text[i] != '1') return false;
    }
    return true;
}

// The groups of four from the highest one with a lit lamp; all dark reads as the lowest group, "0 0 0 0".
void speakLamps(Speech& speech, const char* lamps) {
    // Starting at the last group covers the all-dark case, where the search below finds no '1'.
    std::size_t first = 28;
    for (std::size_t group = 0; group < 32; group += 4) {
        if (std::memchr(lamps + group, '1', 4)) {
            first = group;
            break;
        }
    }
    speech.add("binary ");
    for (std::size_t i = first; i < 32; ++i) {
        // A comma separates groups and a space separates digits within one: a pattern ending in
        // 00010010, with all higher lamps dark, reads "binary 0 0 0 1, 0 0 1 0".
        if (i != first) speech.add(i % 4 == 0 ? ", " : " ");
        speech.add(lamps[i]);
    }
}

// "1.5E-07" as "1.5 times ten to the minus 7": the exponent's leading zeros are not read out.
void speakDecimal(Speech& speech, const char* number) {
    // Null when there is no exponent; the loop then runs to the NUL and copies the whole number,
    // group commas included.
    const char* exponent = std::strchr(number, 'E');
    for (const char* c = number; *c && c != exponent; ++c) speech.add(*c);
    if (!exponent) return;
    speech.add(" times ten to the ");
    // A plus sign is skipped without a word, so "1E+15" ends in "ten to the 15". Stripping zeros
    // stops before the last digit, which leaves something to say even for an exponent of zero.
    const char* digits = exponent + 1;
    if (*digits == '-') speech.add("minus ");
    if (*digits == '-' || *digits == '+') ++digits;
    while (digits[0] == '0' && digits[1] != '\0') ++digits;
    speech.add(digits);
}

}  // namespace

// Expects shown.text to be NUL-terminated, since the string functions below don't look at its
// length.
SpokenText spokenText(const DisplayText& shown) {
    Speech speech;
    const char* text = shown.text.data();
    if (shown.length == 0) {
        speech.add("blank");
    } else if (isLampText(shown)) {
        // Lamps must be tested before the number forms: a pattern that starts with 00 would
        // otherwise pass for octal.
        speakLamps(speech, text);
    } else {
        const bool negative = text[0] == '-';
        const char* number = negative ? text + 1 : text;
        // An overflow's sign says nothing a listener can use: "-Error" reads as "error" too.
        if (std::strcmp(number, "Error") == 0) {
            // Returns before the sign is spoken and before speakDecimal, which would take the
            // capital E for the start of an exponent.
            speech.add("error");
            return speech.out;
        }
        // The sign comes ahead of the radix word: "-0xFF" reads "minus hex F F".
        if (negative) speech.add("minus ");
        if (number[0] == '0' && number[1] == 'x') {
            speech.add("hex ");
            spellDigits(speech, number + 2);
        } else if (number[0] == '0' && number[1] >= '0' && number[1] <= '7') {
            // A leading 0 marks octal only when another octal digit follows. "017" reads "octal 1
            // 7" and octal zero, shown as "00", reads "octal 0", while "0" and "0.5" go on to the
            // decimal branch.
            speech.add("octal ");
            spellDigits(speech, number + 1);
        } else {
            speakDecimal(speech, number);
        }
    }
    return speech.out;
}

SpokenText spokenDisplay() { return spokenText(displayText(false)); }

namespace {

// The word an action adds to the display: Result speaks the display even unchanged, Copied replaces it.
enum class Word : std::uint8_t { None, Result, Operator, Stored, AddedToMemory, Copied, Refused };

struct Heard {
    bool waiting = false;
    Word word = Word::None;
    std::uint8_t operatorCode = 0;
    SpokenText lastSpoken;  // the display as the last announcement left it
};
Heard heard;

// The operator codes as a listener hears them recorded or pending.
const char* operatorWord(std::uint8_t code) {
    switch (code) {
    case '+': return "plus";
    case '-': return "minus";
    case '*':
    case 'x': return "times";
    case '/': return "divided by";
    case '&': return "and";
    case '|': return "or";
    case '^': return "exclusive or";
    case 'S': return "shift by";
    default: return nullptr;
    }
}

void beginAction(Word word) {
    heard.waiting = true;
    heard.word = word;
}

// "hex F F" as "F F", "minus octal 1 0" as "minus 1 0": the number alone, as a copy gives it.
void addWithoutBase(Speech& speech, const SpokenText& spoken) {
    const char* words = spoken.text.data();
    constexpr char MINUS[] = "minus ";
    if (std::strncmp(words, MINUS, sizeof MINUS - 1) == 0) {
        speech.add(MINUS);
        words += sizeof MINUS - 1;
    }
    for (const char* base : {"hex ", "octal ", "binary "}) {
        const std::size_t length = std::strlen(base);
        if (std::strncmp(words, base, length) == 0) {
            words += length;
            break;
        }
    }
    speech.add(words);
}

bool sameSpeech(const SpokenText& a, const SpokenText& b) {
    return a.length == b.length && std::memcmp(a.text.data(), b.text.data(), a.length) == 0;
}

}  // namespace

void resetAnnouncements() {
    heard = Heard{};
    heard.lastSpoken = spokenDisplay();
}

void noteKey(std::uint16_t code) {
    if (!isKeyCode(code)) return;
    switch (code) {
    case '=':
    case '\r':
    case '\n': beginAction(Word::Result); return;
    case 't':
    case 'T': beginAction(Word::Stored); return;
    case 'm':
    case 'M': beginAction(Word::AddedToMemory); return;
    default: break;
    }
    if (const char* name = operatorWord(static_cast<std::uint8_t>(code)); name != nullptr) {
        beginAction(Word::Operator);
        heard.operatorCode = static_cast<std::uint8_t>(code);
        return;
    }
    beginAction(Word::None);  // the copy key's word comes with the copy itself
}

void notePaste() { beginAction(Word::None); }

void noteLiteralCopy() { beginAction(Word::Copied); }

void noteCopied() { heard.word = Word::Copied; }

void noteRefused() { beginAction(Word::Refused); }

bool announcementWaiting() { return heard.waiting; }

SpokenText takeAnnouncement() {
    if (!heard.waiting) return SpokenText{};
    heard.waiting = false;
    const SpokenText now = spokenDisplay();
    const bool changed = !sameSpeech(now, heard.lastSpoken);
    heard.lastSpoken = now;
    Speech speech;
    switch (heard.word) {
    case Word::Copied:
        speech.add("copied ");
        addWithoutBase(speech, now);
        return speech.out;
    case Word::None:
    case Word::Result: speech.add(now.text.data()); return speech.out;
    case Word::Operator:
    case Word::Stored:
    case Word::AddedToMemory:
    case Word::Refused: break;
    }
    if (changed) {
        speech.add(now.text.data());
        speech.add(", ");
    }
    switch (heard.word) {
    case Word::Operator: speech.add(operatorWord(heard.operatorCode)); break;
    case Word::Stored: speech.add("stored"); break;
    case Word::AddedToMemory: speech.add("added to memory"); break;
    case Word::Refused: speech.add("refused"); break;
    case Word::None:
    case Word::Result:
    case Word::Copied: break;
    }
    return speech.out;
}

SpokenText spokenDetails() {
    Speech speech;
    if (const char* pending = operatorWord(calc.pendingOp); pending != nullptr) {
        speech.add("pending ");
        speech.add(pending);
    }
    if (calc.memory != 0.0) {
        // The memory in the display's own words: recalled, read, and the calculator put back as it was.
        CalcState saved;
        std::memcpy(&saved, &calc, sizeof calc);
        holdEngineEffects();
        handleKey('r');
        const SpokenText memory = spokenDisplay();
        releaseEngineEffects();
        std::memcpy(&calc, &saved, sizeof calc);
        if (speech.out.length > 0) speech.add("; ");
        speech.add("memory ");
        speech.add(memory.text.data());
    }
    return speech.out;
}

}  // namespace zifferon
