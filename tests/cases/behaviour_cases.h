// The one list of behaviour cases every level runs: in-process through the shell, through the zifferon-keys
// program, in the X11 window and in the Windows window under Wine. A case is what a person does (typed
// characters, presses of a pointer button on a face key, a paste of a text from the clipboard or of the
// case's own copy, the copy as a literal) and what they then see and get: the display line or the lamps,
// the clipboard text after the case's copies, and the bells rung. A case added here reaches every level; a
// wrong expected value fails at every level. zifferon-keys, one byte one key, has no paste and no literal
// copy and leaves those cases out.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zifferon::cases {

struct Action {
    enum Kind { TYPE, PRESS, SETTLE, PASTE, PASTE_COPY, COPY_LITERAL } kind;
    std::string characters;               // TYPE: each byte one key code (\b, \r and \x1b included); PASTE: the text
    int row = 0, column = 0, button = 1;  // PRESS: the face key in keypad row and column, button 1 or 3
                                          // PASTE, COPY_LITERAL: 1 with the Insert key
};

inline Action typed(std::string characters) { return {Action::TYPE, std::move(characters), 0, 0, 0}; }
inline Action press(int row, int column, int button = 1) { return {Action::PRESS, "", row, column, button}; }
// What was done so far is on the screen before the next action: the lamps write their digits for a copy
// only when they are painted. The levels without a window paint after every key, so for them it is nothing.
inline Action settle() { return {Action::SETTLE, "", 0, 0, 0}; }
// The clipboard holds text, then Ctrl+V pastes it (Shift+Insert with shiftInsert); a window shows the paste
// before the next action.
inline Action pasted(std::string text, bool shiftInsert = false) {
    return {Action::PASTE, std::move(text), 0, 0, shiftInsert ? 1 : 0};
}
// Ctrl+V with the clipboard as the case's last copy left it: the calculator reads back its own text.
inline Action pastedCopy() { return {Action::PASTE_COPY, "", 0, 0, 0}; }
// Ctrl+C (Ctrl+Insert with ctrlInsert): the display without its grouping commas.
inline Action copiedLiteral(bool ctrlInsert = false) { return {Action::COPY_LITERAL, "", 0, 0, ctrlInsert ? 1 : 0}; }

struct Shown {
    std::string line;                    // the 15 display characters, when the lamps are off
    std::optional<std::uint32_t> lamps;  // the lamps' pattern, when they are on
};

inline Shown line(std::string characters) { return {std::move(characters), std::nullopt}; }
inline Shown lamps(std::uint32_t pattern) { return {"", pattern}; }

struct BehaviourCase {
    BehaviourCase(const char* name, std::vector<Action> actions, Shown shown,
                  std::optional<std::string> clipboard = std::nullopt, int bells = 0)
        : name(name),
          actions(std::move(actions)),
          shown(std::move(shown)),
          clipboard(std::move(clipboard)),
          bells(bells) {}
    const char* name;
    std::vector<Action> actions;
    Shown shown;
    std::optional<std::string> clipboard;  // the text of the last copy; unset: the case copies nothing
    int bells;
};

inline void PrintTo(const BehaviourCase& row, std::ostream* out) { *out << row.name; }

// The middle of the face key in keypad row and column, in face pixels: the grid starts at (2, 1) with keys
// 24 wide and 16 high.
inline int keyX(int column) { return 2 + 24 * column + 12; }
inline int keyY(int row) { return 1 + 16 * row + 8; }

namespace key {
// The display copies when pressed.
inline Action display(int button = 1) { return press(0, 1, button); }
}  // namespace key

inline const std::vector<BehaviourCase>& behaviourCases() {
    // clang-format off
    static const std::vector<BehaviourCase> cases = {
        {"atStart", {}, line("               ")},
        {"typedDecimalWithGrouping", {typed("1234.5678")}, line("     1,234.5678")},
        // Built for Windows, the number text once followed the locale's decimal sign; it must stay a point.
        {"decimalPointWithoutTheLocale", {typed("0.5+1=")}, line("            1.5")},
        {"typedHexProduct", {typed("Hff*2=")}, line("          0x1FE")},
        {"typedElevenDigitsGroupedNegatedAndCopied", {typed("12345678901=_p")}, line("-12,345,678,901"),
         "-12,345,678,901"},
        {"typedLampsHighAndLowBits", {typed("H80000003B")}, lamps(0x80000003)},
        {"typedErrorThenNegativeEntry", {typed("1/0="), settle(), typed("5_")}, line("             -5")},
        {"namedKeysDeleteEvaluateTwice", {typed("123\b*3\r\r")}, line("             36")},
        {"octalMemorySumClearRecall", {typed("O17tm\x1br")}, line("            036")},
        {"secondPointRefused", {typed("1.2.3+4=")}, line("           5.23"), std::nullopt, 1},
        // 7 + 8 = with the left button, then 9 x 9 = with the right one.
        {"pressedLeftButton", {press(5, 1), press(6, 4), press(5, 2), press(7, 4)}, line("             15")},
        {"pressedRightButton", {press(5, 3, 3), press(4, 4, 3), press(5, 3, 3), press(8, 4, 3)}, line("             81")},
        // HEX F INV BIN <<: not 0xF shifted left once.
        {"pressedBaseKeysInvertAndShift", {press(1, 1), press(3, 3), press(4, 0), press(1, 3), press(2, 3)},
         lamps(0xFFFFFFE0)},
        // HEX F F x 2 = (its lower cell), copied from the display, then shown in the lamps and copied again.
        {"pressedHexProductCopiedThenLamps",
         {press(1, 1), press(3, 3, 3), press(3, 3), press(4, 4, 3), press(7, 2), press(8, 4, 3), key::display(),
          press(1, 3, 3), settle(), typed("P")},
         lamps(0x1FE), "00000000000000000000000111111110"},
        {"pressedBinaryRefusesSevens", {press(1, 3), press(5, 1, 3), press(5, 1), press(7, 1)}, lamps(1), std::nullopt,
         2},
        {"copyEmptyAtStart", {typed("P")}, line("               "), ""},
        {"copyTypedGroupedDecimal", {typed("1234567P")}, line("      1,234,567"), "1,234,567"},
        {"copyLowerCaseNegative", {typed("5_p")}, line("             -5"), "-5"},
        {"copyLeftPressOnDisplayHex", {typed("Hff"), key::display()}, line("           0xFF"), "0xFF"},
        {"copyRightPressOnDisplayOctal", {typed("8O"), key::display(3)}, line("            010"), "010"},
        {"copyLampsThirtyTwoDigits", {typed("H80000003B"), settle(), typed("P")}, lamps(0x80000003),
         "10000000000000000000000000000011"},
        {"bellHexDigitInDecimal", {typed("a")}, line("               "), std::nullopt, 1},
        {"bellThreeBinaryTwos", {typed("B222")}, lamps(0), std::nullopt, 3},
        {"bellPressedHexDigitInDecimal", {press(4, 1), press(4, 1, 3)}, line("               "), std::nullopt, 2},
        {"unknownCodesSilent", {typed("gq#12+3=")}, line("             15")},
        // A paste types one number in the current base, all of it or nothing with one bell.
        {"pasteHexWithGroupingComma", {typed("H"), pasted("0xDEAD,BEEF")}, line("    0xDEAD,BEEF")},
        {"pasteNegativeDecimalWithGrouping", {pasted("-1,234.5"), typed("+1=")}, line("       -1,233.5")},
        {"pastePrefixedHexInDecimal", {pasted("0x10")}, line("             16")},
        // 5 + (a terminal's line 3, by Shift+Insert) = gives 8: the paste replaced the 9 typed.
        {"pasteLineReplacesTheEntry", {typed("5+9"), pasted("3\n", true), typed("=")}, line("              8")},
        // 1,5 is 1.5 in much of Europe: refused rather than read as 15.
        {"pasteDecimalCommaRefused", {typed("7"), pasted("1,5"), typed("8")}, line("             78"), std::nullopt,
         1},
        {"pasteExponentAsPlainDigits", {pasted("9.9999998E+15"), typed("/2=")}, line("  4.9999999E+15")},
        {"pasteNoBreakSpaceGrouped", {pasted("1\xC2\xA0" "234\xC2\xA0" "567")}, line("      1,234,567")},
        {"pasteHexFractionRefused", {typed("H"), pasted("0x1.8"), typed("2")}, line("            0x2"), std::nullopt,
         1},
        {"pasteSeveralNumbersRefused", {typed("7"), pasted("12 34 56 x"), typed("8")}, line("             78"),
         std::nullopt, 1},
        {"pasteBinaryDigitTooLargeRefused", {typed("B1"), pasted("0b102")}, lamps(1), std::nullopt, 1},
        {"copyLiteralDecimal", {typed("1234567.5"), copiedLiteral()}, line("    1,234,567.5"), "1234567.5"},
        {"copyLiteralHexThenTheCopyKey", {typed("Hdeadbeef"), copiedLiteral(), typed("P")}, line("    0xDEAD,BEEF"),
         "0xDEAD,BEEF"},
        {"copyLiteralNegativeHex", {typed("H12345678_"), copiedLiteral(true)}, line("   -0x1234,5678"), "-0x12345678"},
        {"copyLiteralLamps", {typed("H80000003B"), settle(), copiedLiteral()}, lamps(0x80000003),
         "0b10000000000000000000000000000011"},
        // What the calculator copies, pasted back after a clear, shows the same display.
        {"roundTripDisplayExponent", {typed("99999998*100000000=P\x1b"), pastedCopy()}, line("  9.9999998E+15"),
         "9.9999998E+15"},
        {"roundTripDisplaySmallExponent", {typed("1/7/100000=P\x1b"), pastedCopy()}, line(" 1.42857143E-06"),
         "1.42857143E-06"},
        {"roundTripLiteralDecimal", {typed("1234567.5"), copiedLiteral(), typed("\x1b"), pastedCopy()},
         line("    1,234,567.5"), "1234567.5"},
        {"roundTripLiteralNegativeHex", {typed("H12345678_"), copiedLiteral(), typed("\x1b"), pastedCopy()},
         line("   -0x1234,5678"), "-0x12345678"},
        {"roundTripDisplayOctal", {typed("O1777777P\x1b"), pastedCopy()}, line("       01777777"), "01777777"},
        {"roundTripLiteralLamps", {typed("H80000003B"), copiedLiteral(), typed("\x1b"), pastedCopy()},
         lamps(0x80000003), "0b10000000000000000000000000000011"},
        {"roundTripDisplayLamps", {typed("H80000003BP\x1b"), pastedCopy()}, lamps(0x80000003),
         "10000000000000000000000000000011"},
        // Error is no number: its copy pastes as a refusal, and the cleared display stays blank.
        {"roundTripErrorRefused", {typed("1/0=P\x1b"), pastedCopy()}, line("               "), "Error", 1},
    };
    // clang-format on
    return cases;
}

}  // namespace zifferon::cases
