#include <cmath>
#include <optional>
#include <ostream>

#include "engine_fixture.h"

namespace zifferon::testing {
namespace {

// Key codes without a face key, spelled out for the tables.
#define CR "\r"
#define LF "\n"
// Kept as a literal of its own, because a hex escape takes in every hex digit that follows:
// "\x1b12" would be read as one escape, while ESC "12" is the escape code and then two digits.
#define ESC "\x1b"
// This is backspace, code 8. Code 0x7F is not a delete key here; it is among the ignored codes
// tested below.
#define DEL "\b"

struct KeyCase {
    const char* name;
    const char* keys;
    const char* display;  // as read: leading blanks removed, or the 32 lamps
    // Total over the whole sequence, so "1abcdef" in decimal counts 6, one for each refused
    // letter.
    int beeps;
};

// clang-format off
const KeyCase KEY_CASES[] = {
    // Typing
    {"firstPointShowsZero", ".", "0", 0},
    {"leadingZerosNotShown", "007", "7", 0},
    {"trailingPointNotShown", "5.", "5", 0},
    {"hexDigitsRefusedInDecimal", "1abcdef", "1", 6},
    {"hexDigitsInHex", "Hff", "0xFF", 0},
    {"eightAndNineRefusedInOctal", "O789", "07", 2},
    {"onlyZeroAndOneInBinary", "B1021", "00000000000000000000000000000101", 1},
    {"upperCaseLettersIgnored", "HACEFX1", "0x1", 0},
    {"commaGroupsNothing", "1,000", "1,000", 0},
    {"firstCommaShowsZero", ",", "0", 0},
    {"commaAfterSignPositionRefused", "1" DEL ",", "0", 1},
    {"secondPointRefused", "1.2.3", "1.23", 1},
    {"pointAfterEndedEntryRefused", "1.5+.2.5=", "4", 1},
    {"pointAfterEntryWithoutPoint", "12+.5=", "12.5", 0},
    {"pointRightAfterRecallRefused", "r.", "0", 1},
    {"pointAfterDeletingToSignRefused", "1" DEL ".", "0", 1},
    {"deleteToZeroKeepsEntry", "12" DEL DEL, "0", 0},
    {"deleteOnlySignLeftRefused", "12" DEL DEL DEL, "0", 1},
    {"deleteWithoutEntryDoesNothing", "12+" DEL, "12", 0},
    {"entryLimitThirtyEight", "11111111111111111111111111111111111111" "1.,", "1.11111111E+37", 3},
    // Clear entry and clear all
    {"clearEntryThenNewEntry", "5+3u4=", "9", 0},
    {"clearEntryLeavesBlank", "5+3u=", "", 0},
    {"clearEntryUpperCase", "5U", "", 0},
    {"clearEntryWithoutEntryKeepsDisplay", "5+u", "5", 0},
    {"fullEntryClearedRefusesDigits", "11111111111111111111111111111111111111" "u12.,", "", 4},
    {"fullEntryClearedThenClearAll", "11111111111111111111111111111111111111" "u" ESC "12", "12", 0},
    {"fullEntryClearedThenRecall", "11111111111111111111111111111111111111" "ur12", "12", 0},
    {"clearAllBlanks", "12+3" ESC, "", 0},
    {"clearAllBlanksLamps", "B1" ESC, "", 0},
    {"clearAllThenTyping", "12+3" ESC "4=", "4", 0},
    // Sign change
    {"signChangeOfResultContinues", "5+3=_+1=", "-7", 0},
    {"signChangeOfEntryOnly", "5+3_=", "2", 0},
    {"signChangeTwice", "5__", "5", 0},
    {"recallThenSignIsNegativeZero", "5tr_", "0", 0},
    // Operators, strictly left to right
    {"noPrecedence", "2+3*4=", "20", 0},
    {"timesFromX", "6x7=", "42", 0},
    {"subtractOrder", "7-10=", "-3", 0},
    {"divideOrder", "7/10=", "0.7", 0},
    {"operatorReplacesPending", "5+-3=", "2", 0},
    {"equalsAgainDoesNotRepeat", "2+3==", "5", 0},
    {"carriageReturnKeepsPending", "5+" CR "3" CR, "8", 0},
    {"lineFeedEvaluates", "5+3" LF, "8", 0},
    {"and", "12&10=", "8", 0},
    {"andWithMinusOne", "1_&255=", "255", 0},
    {"or", "4294967301|0=", "5", 0},
    {"xorTruncates", "1.9^1=", "0", 0},
    {"xorAllOnes", "4294967295^1=", "4,294,967,294", 0},
    {"shiftLeft", "1S4=", "16", 0},
    {"shiftRightByNegative", "256S4_=", "16", 0},
    {"shiftRightIsLogical", "1_S28_=", "15", 0},
    {"shiftLosesTopBit", "3S31=", "2,147,483,648", 0},
    {"shiftCountModulo256", "1S257=", "2", 0},
    {"shiftCountFromPattern", "1S4294967299=", "8", 0},
    {"shiftCountTruncated", "5S3.9=", "40", 0},
    {"shiftBy32OrMoreClears", "1S32=", "0", 0},
    {"shiftBy255Clears", "7S255_=", "0", 0},
    {"divisionByZero", "1/0=", "Error", 0},
    {"negativeDivisionByZero", "1_/0=", "-Error", 0},
    {"zeroByZero", "0/0=", "Error", 0},
    {"errorFlowsOn", "1/0=+1=", "Error", 0},
    {"infinityInHexIsZero", "1/0=H", "0x0", 0},
    {"errorClearedByClearAll", "1/0=" ESC "2+2=", "4", 0},
    // Word operations
    {"complement", "5~", "4,294,967,290", 0},
    {"complementThenOperatorKeepsLeftOperand", "5~+1=", "6", 0},
    {"complementOfMinusOne", "1_~", "0", 0},
    {"complementTruncates", "2.7~", "4,294,967,293", 0},
    {"complementOfPendingResult", "3+5~", "4,294,967,287", 0},
    {"shiftLeftLosesTopBit", "2147483648<", "0", 0},
    {"shiftRightOfMinusTwo", "2_>", "2,147,483,647", 0},
    {"shiftRightOfOne", "1>", "0", 0},
    // Memory
    {"recallAsRightOperand", "2t" ESC "5+r=", "7", 0},
    {"recallReplacedByDigit", "2t" ESC "12r3", "3", 0},
    // Recall begins the entry afresh, with a blank sign position: the typed -5 leaves no minus behind.
    {"recallResetsTheSignPosition", "2t" ESC "5_r3", "3", 0},
    {"storeKeepsEntryGoing", "12t3", "123", 0},
    {"storeComplement", "5~t" ESC "r", "4,294,967,290", 0},
    {"sumTwice", "5mm" ESC "r", "10", 0},
    {"sumUpperCase", "5M" ESC "R", "5", 0},
    {"storeUpperCase", "5T" ESC "R", "5", 0},
    // Modes
    {"modeEndsEntry", "5+3H", "0x8", 0},
    {"modeReshows", "255H", "0xFF", 0},
    {"octalMode", "8O", "010", 0},
    {"binaryMode", "5B", "00000000000000000000000000000101", 0},
    {"binaryNegative", "5_B", "11111111111111111111111111111011", 0},
    {"backToDecimal", "Hff D", "255", 0},
    {"lowerCaseModeLettersIgnored", "5ho", "5", 0},
    {"lowerCaseShiftIgnored", "5s3", "53", 0},
};
// clang-format on

class KeySequenceTest : public EngineTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeySequenceTest, ShowsAndBeeps) {
    const KeyCase& c = GetParam();
    type(c.keys);
    EXPECT_EQ(shown(), c.display);
    EXPECT_EQ(effects().beeps, c.beeps);
}

// The row names become part of the test names, as in
// Keys/KeySequenceTest.ShowsAndBeeps/noPrecedence, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, KeySequenceTest, ::testing::ValuesIn(KEY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Field-by-field snapshot, doubles compared bit for bit.
bool sameState(const CalcState& a, const CalcState& b) {
    return a.entering == b.entering && a.entryText == b.entryText && a.entryLen == b.entryLen && a.radix == b.radix &&
           a.pendingOp == b.pendingOp && sameBits(a.current, b.current) && sameBits(a.accumulator, b.accumulator) &&
           sameBits(a.memory, b.memory) && a.displayCells == b.displayCells && a.bitPattern == b.bitPattern &&
           a.showBits == b.showBits && a.clipText == b.clipText;
}

TEST_F(EngineTest, RefusedKeyBeepsOnceAndChangesNothing) {
    struct Refusal {
        const char* setup;
        char key;
    };
    const Refusal refusals[] = {
        {"", 'a'},
        {"O", '8'},
        {"B", '2'},
        {"1.5", '.'},
        {"1.5+", '.'},
        {"5" DEL, ','},
        {"5" DEL, '.'},
        {"r", ','},
        {"r", '\b'},
        {"11111111111111111111111111111111111111", '0'},
        {"11111111111111111111111111111111111111u", '5'},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.setup) + " then " + r.key);
        SetUp();
        type(r.setup);
        const CalcState before = calc;
        const EffectLog logBefore = effects();
        handleKey(static_cast<unsigned char>(r.key));
        EXPECT_TRUE(sameState(calc, before));
        EXPECT_EQ(effects().beeps, logBefore.beeps + 1);
        EXPECT_EQ(effects().repaints, logBefore.repaints);
    }
}

// Unlike a refused key, a code with no meaning must not even beep.
TEST_F(EngineTest, CodesOutsideTheTableAreIgnoredSilently) {
    // An entry in progress, a left operand and a pending operator are all in place, so a stray
    // change to one of them would show.
    type("12+3");
    const CalcState before = calc;
    // B and D are left out of the capitals because they select binary and decimal. The codes above
    // 0xFF need handleKey() directly, since type() sends single bytes.
    std::vector<std::uint16_t> codes = {'A', 'C', 'E', 'F', 'X', 's', 'h', 'o', ' ', 9, 11, 12, 0x7F, 256, 0xFFFF};
    // Stops before 8, which is backspace and does act.
    for (std::uint16_t code = 0; code < 8; ++code) codes.push_back(code);
    for (std::uint16_t code = 0x80; code <= 0xFF; ++code) codes.push_back(code);
    for (std::uint16_t code : codes) handleKey(code);
    EXPECT_TRUE(sameState(calc, before));
    EXPECT_EQ(effects().beeps, 0);
    EXPECT_EQ(effects().repaints, 4);  // from the four keys typed first
}

// A fresh calculator shows an empty line, not a 0, and its clipboard text is empty too.
TEST_F(EngineTest, StartsBlankInDecimal) {
    EXPECT_EQ(calc.radix, 10);
    EXPECT_EQ(cells(), "_______________");
    EXPECT_STREQ(calc.clipText.data(), "");
    EXPECT_EQ(calc.showBits, 0);
}

// What a key sequence leaves in the state; a member left out is not checked. current, accumulator and
// memory are compared bit for bit, so -0 is not 0.
struct StateCase {
    const char* name = "";
    const char* keys = "";
    // An empty optional means the member is not checked, which keeps it apart from an expected 0,
    // a real value for both of these.
    std::optional<int> entering = std::nullopt, entryLen = std::nullopt;
    const char* entryText = nullptr;
    std::optional<double> current = std::nullopt, accumulator = std::nullopt, memory = std::nullopt;
    std::optional<int> pendingOp = std::nullopt, radix = std::nullopt;
    // A null pointer skips the check, while "" demands a blank display, as in the row that
    // evaluates after a cleared entry.
    const char* shown = nullptr;
    // Checked in every row, so a row that leaves it out requires silence.
    int beeps = 0;
};

// GoogleTest finds this overload through the namespace of StateCase, so it must stay beside the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const StateCase& row, std::ostream* out) { *out << row.name; }

const StateCase STATE_CASES[] = {
    {.name = "clearEntryKeepsWhatTheEntryLeft",
     .keys = "5+3u",
     .entering = 0,
     .entryLen = 2,
     .entryText = " 3",
     .current = 3.0,
     .accumulator = 5.0,
     .pendingOp = '+'},
    // Nothing is evaluated after a cleared entry: no entry was in progress.
    {.name = "evaluateAfterClearEntryEvaluatesNothing", .keys = "5+3u=", .pendingOp = '=', .shown = ""},
    {.name = "clearAllKeepsMemoryRadixAndEntryCharacters",
     .keys = "H7tf+e" ESC,
     .entryLen = 0,
     .entryText = " e",
     .current = 0.0,
     .accumulator = 0.0,
     .memory = 7.0,
     .pendingOp = 0,
     .radix = 16},
    {.name = "evaluationLeavesTheRestingState",
     .keys = "7-10" CR,
     .entering = 0,
     .entryLen = 0,
     .entryText = " 10",
     .current = -3.0,
     .accumulator = -3.0,
     .pendingOp = 0},
    {.name = "signChangeWithoutEntryNegatesZeroToo", .keys = "_", .current = -0.0, .accumulator = -0.0, .shown = "0"},
    {.name = "recallDropsEntryAndKeepsPendingOperator",
     .keys = "2t" ESC "5+12r",
     .entering = 1,
     .entryLen = 1,
     .entryText = " ",
     .current = 2.0,
     .pendingOp = '+'},
    {.name = "signChangeAfterRecallNegatesTheEmptyEntry", .keys = "2t" ESC "5+12r_", .current = -0.0},
    {.name = "sumAddsCurrentOfEntryInProgress", .keys = "12m", .entering = 1, .memory = 12.0},
    {.name = "sumAddsAgainToTheSum", .keys = "12m3m", .memory = 135.0},
    {.name = "wordOperationLeavesAccumulator", .keys = "9+5~", .current = 4294967281.0, .accumulator = 14.0},
    // The driver's tests once expected 0 for "5" followed by the letters of "--trace" read as keys: the
    // two minus signs leave 5, t stores it, r recalls it, and a, c and e are refused in decimal.
    {.name = "dashDashTraceAsKeysStoresAndRecallsFive",
     .keys = "5--trace",
     .entering = 1,
     .current = 5.0,
     .memory = 5.0,
     .pendingOp = '-',
     .shown = "5",
     .beeps = 3},
};

class StateTest : public EngineTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTest, KeysLeaveTheState) {
    const StateCase& row = GetParam();
    type(row.keys);
    if (row.entering) {
        EXPECT_EQ(calc.entering, *row.entering);
    }
    if (row.entryLen) {
        EXPECT_EQ(calc.entryLen, *row.entryLen);
    }
    if (row.entryText) {
        // The first character is the sign position, blank or minus, and entryLen counts it: " 3"
        // has length 2.
        EXPECT_STREQ(calc.entryText.data(), row.entryText);
    }
    if (row.current) {
        // EXPECT_TRUE reports only that the comparison was false, so the value found is added to
        // the message.
        EXPECT_TRUE(sameBits(calc.current, *row.current)) << "current " << calc.current;
    }
    if (row.accumulator) {
        EXPECT_TRUE(sameBits(calc.accumulator, *row.accumulator)) << "accumulator " << calc.accumulator;
    }
    if (row.memory) {
        EXPECT_TRUE(sameBits(calc.memory, *row.memory)) << "memory " << calc.memory;
    }
    if (row.pendingOp) {
        // Holds the key code of the waiting operator, '=' included, or 0 when there is none. A
        // carriage return that evaluates leaves 0, while the = key leaves '='.
        EXPECT_EQ(calc.pendingOp, *row.pendingOp);
    }
    if (row.radix) {
        EXPECT_EQ(calc.radix, *row.radix);
    }
    if (row.shown) {
        EXPECT_EQ(shown(), row.shown);
    }
    EXPECT_EQ(effects().beeps, row.beeps);
}

INSTANTIATE_TEST_SUITE_P(Keys, StateTest, ::testing::ValuesIn(STATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the evaluation directly, without a key. That it leaves a pending operator alone when no
// entry is in progress is what lets "5+", return, "3", return still give 8.
TEST_F(EngineTest, EvaluateWithoutEntryChangesNothing) {
    type("5+");
    const CalcState before = calc;
    const int repaints = effects().repaints;
    evaluatePending();
    EXPECT_TRUE(sameState(calc, before));
    EXPECT_EQ(effects().repaints, repaints);
}

TEST_F(EngineTest, EntryOfThirtyEightCharactersFillsTheText) {
    type("0.");
    type(std::string(36, '5'));
    // One sign position, the two characters of "0." and 36 fives make 39.
    EXPECT_EQ(calc.entryLen, 39);
    EXPECT_EQ(calc.entryText[39], '\0');
    // A 39th typed character is refused with a beep.
    handleKey('5');
    EXPECT_EQ(effects().beeps, 1);
}

}  // namespace
}  // namespace zifferon::testing
