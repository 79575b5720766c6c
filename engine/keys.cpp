#include <cstring>

#include "effects.h"
#include "engine_internal.h"

namespace zifferon {

namespace {

enum class Action : std::uint8_t {
    none,
    digit,
    point,
    comma,
    del,
    signChange,
    clearEntry,
    clearAll,
    operate,
    evaluate,
    mode,
    complement,
    shiftLeft,
    shiftRight,
    store,
    sum,
    recall,
    copy
};

struct KeyRow {
    char code;
    Action action;
    std::uint8_t argument;  // digit value, radix, or the operator recorded
};

// Every code that does something; all others are ignored without a beep. The upper-case B and D are the
// BIN and DEC mode keys, the lower-case b and d are digits.
// clang-format off
constexpr KeyRow KEY_TABLE[] = {
    /* code   action                argument */
    {'0',     Action::digit,        0},
    {'1',     Action::digit,        1},
    {'2',     Action::digit,        2},
    {'3',     Action::digit,        3},
    {'4',     Action::digit,        4},
    {'5',     Action::digit,        5},
    {'6',     Action::digit,        6},
    {'7',     Action::digit,        7},
    {'8',     Action::digit,        8},
    {'9',     Action::digit,        9},
    {'a',     Action::digit,        10},
    {'b',     Action::digit,        11},
    {'c',     Action::digit,        12},
    {'d',     Action::digit,        13},
    {'e',     Action::digit,        14},
    {'f',     Action::digit,        15},
    {'.',     Action::point,        0},
    {',',     Action::comma,        0},
    {'\b',    Action::del,          0},
    {'_',     Action::signChange,   0},
    {'U',     Action::clearEntry,   0},
    {'u',     Action::clearEntry,   0},
    {'\x1b',  Action::clearAll,     0},
    {'+',     Action::operate,      '+'},
    {'-',     Action::operate,      '-'},
    {'*',     Action::operate,      '*'},
    {'x',     Action::operate,      '*'},
    {'/',     Action::operate,      '/'},
    {'&',     Action::operate,      '&'},
    {'|',     Action::operate,      '|'},
    {'^',     Action::operate,      '^'},
    {'S',     Action::operate,      'S'},
    {'=',     Action::operate,      '='},
    {'\r',    Action::evaluate,     0},
    {'\n',    Action::evaluate,     0},
    {'D',     Action::mode,         10},
    {'H',     Action::mode,         16},
    {'O',     Action::mode,         8},
    {'B',     Action::mode,         2},
    {'~',     Action::complement,   0},
    {'<',     Action::shiftLeft,    0},
    {'>',     Action::shiftRight,   0},
    {'T',     Action::store,        0},
    {'t',     Action::store,        0},
    {'M',     Action::sum,          0},
    {'m',     Action::sum,          0},
    {'R',     Action::recall,       0},
    {'r',     Action::recall,       0},
    {'P',     Action::copy,         0},
    {'p',     Action::copy,         0},
};
// clang-format on

struct KeyIndex {
    std::array<Action, 128> action{};
    std::array<std::uint8_t, 128> argument{};
};

constexpr KeyIndex buildKeyIndex() {
    KeyIndex index;
    for (const KeyRow& row : KEY_TABLE) {
        index.action[static_cast<unsigned char>(row.code)] = row.action;
        index.argument[static_cast<unsigned char>(row.code)] = row.argument;
    }
    return index;
}

constexpr KeyIndex KEY_INDEX = buildKeyIndex();

// Appends one accepted character to the entry, beginning an entry if none is in progress.
void appendToEntry(char c) {
    beginEntry();
    calc.entryText[calc.entryLen] = c;
    ++calc.entryLen;
    calc.entryText[calc.entryLen] = '\0';
    parseEntry();
    showValue();
}

void digitKey(char code, int value) {
    // With no entry in progress these tests read what the last entry left: after clear entry of a full
    // entry, digits are refused until clear all or recall.
    if (value >= calc.radix || calc.entryLen == MAX_ENTRY_LEN) {
        requestBeep();
        return;
    }
    appendToEntry(code);
}

void commaKey(char code) {
    // Neither ',' nor '.' may directly follow the sign position.
    if (calc.entryLen == 1 || calc.entryLen == MAX_ENTRY_LEN) {
        requestBeep();
        return;
    }
    appendToEntry(code);
}

void pointKey() {
    // Reads the characters of the last entry even when it has ended: after 1 . 5 + the '.' is refused
    // until a digit begins a new entry.
    if (std::memchr(calc.entryText.data(), '.', std::strlen(calc.entryText.data())) != nullptr) {
        requestBeep();
        return;
    }
    commaKey('.');
}

void deleteKey() {
    if (!calc.entering) return;
    if (calc.entryLen == 1) {
        requestBeep();
        return;
    }
    --calc.entryLen;
    calc.entryText[calc.entryLen] = '\0';
    parseEntry();
    showValue();
}

void signChangeKey() {
    if (calc.entering) {
        calc.entryText[0] = calc.entryText[0] == '-' ? ' ' : '-';
        parseEntry();
    } else {
        // Both change, so 5 + 3 = +/- + 1 = continues with -8 and gives -7.
        calc.current = -1.0 * calc.current;
        calc.accumulator = -1.0 * calc.accumulator;
    }
    showValue();
}

void clearEntryKey() {
    if (!calc.entering) return;
    calc.entering = 0;
    setDisplayLine("");
}

void clearAllKey() {
    calc.entering = 0;
    calc.entryLen = 0;
    calc.pendingOp = 0;
    calc.accumulator = 0.0;
    calc.current = 0.0;
    setDisplayLine("");
}

// 5 INV + 1 = gives 6: the word operation ended the entry, so + only records itself and 5 stays the
// left operand.
void wordKey(Action action) {
    evaluatePending();
    std::uint32_t w = toWord32(calc.current);
    switch (action) {
    case Action::complement: w = ~w; break;
    case Action::shiftLeft: w <<= 1; break;
    case Action::shiftRight: w >>= 1; break;
    default: break;
    }
    calc.current = fromWord32(w);
    showValue();
}

void recallKey() {
    calc.current = calc.memory;
    showValue();
    // The recalled value stands as an entry with no typed characters: a digit typed next replaces it.
    calc.entering = 1;
    calc.entryLen = 1;
    calc.entryText[0] = ' ';
    calc.entryText[1] = '\0';
}

}  // namespace

void beginEntry() {
    if (calc.entering) return;
    calc.entryLen = 1;
    calc.entryText[0] = ' ';
    calc.entryText[1] = '\0';
    calc.entering = 1;
}

bool isKeyCode(std::uint16_t code) { return code < KEY_INDEX.action.size() && KEY_INDEX.action[code] != Action::none; }

void handleKey(std::uint16_t code) {
    if (code >= KEY_INDEX.action.size()) return;
    const Action action = KEY_INDEX.action[code];
    const std::uint8_t argument = KEY_INDEX.argument[code];
    switch (action) {
    case Action::none: return;
    case Action::digit: digitKey(static_cast<char>(code), argument); return;
    case Action::point: pointKey(); return;
    case Action::comma: commaKey(','); return;
    case Action::del: deleteKey(); return;
    case Action::signChange: signChangeKey(); return;
    case Action::clearEntry: clearEntryKey(); return;
    case Action::clearAll: clearAllKey(); return;
    case Action::operate:
        evaluatePending();
        calc.pendingOp = argument;
        return;
    case Action::evaluate: evaluatePending(); return;
    case Action::mode:
        evaluatePending();
        calc.radix = argument;
        showValue();
        return;
    case Action::complement:
    case Action::shiftLeft:
    case Action::shiftRight: wordKey(action); return;
    case Action::store: calc.memory = calc.current; return;
    case Action::sum: calc.memory = calc.current + calc.memory; return;
    case Action::recall: recallKey(); return;
    case Action::copy: requestClipboardExport(); return;
    }
}

}  // namespace zifferon
