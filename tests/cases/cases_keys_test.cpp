// The behaviour cases through the zifferon-keys program: each case's typed codes and the codes of the face
// keys it presses, as one argument, with --trace; its last line tells the display and the lamps, its lines
// together the bells and the copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour_cases.h"
#include "keypad.h"
#include "process.h"

namespace zifferon::cases {
namespace {

// The text of member name in one trace line: a quoted string without its quotes, or a number.
std::string member(const std::string& line, const std::string& name) {
    const std::size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return "(no " + name + ")";
    std::size_t start = at + name.size() + 3;
    if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find_first_of(",}", start) - start);
}

class BehaviourThroughKeys : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P(BehaviourThroughKeys, ShowsCopiesAndRings) {
    const BehaviourCase& row = GetParam();
    std::string codes;
    for (const Action& action : row.actions) {
        if (action.kind == Action::PASTE || action.kind == Action::PASTE_COPY || action.kind == Action::COPY_LITERAL) {
            GTEST_SKIP() << "zifferon-keys types one byte one key: it has no clipboard to paste from or copy to";
        }
        if (action.kind == Action::TYPE) codes += action.characters;
        if (action.kind == Action::PRESS) codes += static_cast<char>(KEYMAP[action.row][action.column]);
    }
    // "--" first: a case's codes are never options.
    const window_support::Finished run =
        window_support::runTool({ZIFFERON_KEYS, "--trace", "--", codes}, window_support::milliseconds(10000));
    ASSERT_TRUE(run.exited && run.code == 0) << run.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(run.out.substr(start, end - start));
    }
    int bells = 0;
    std::optional<std::string> copied;
    for (const std::string& line : lines) {
        bells += std::stoi(member(line, "beeps"));
        const std::size_t exports = line.find("\"exports\":[\"");
        if (exports != std::string::npos) {
            const std::size_t start = exports + 12;
            copied = line.substr(start, line.find('"', start) - start);
        }
    }
    const std::string last = lines.empty() ? "" : lines.back();
    if (row.shown.lamps) {
        EXPECT_EQ(member(last, "showBits"), "1") << "the lamps are off: " << member(last, "display");
        EXPECT_EQ(member(last, "bitPattern"), std::to_string(*row.shown.lamps)) << "the lamps' pattern";
    } else {
        EXPECT_EQ(member(last, "showBits"), lines.empty() ? "(no showBits)" : "0") << "the lamps are on";
        EXPECT_EQ(lines.empty() ? row.shown.line : member(last, "display"), row.shown.line) << "the display line";
    }
    EXPECT_EQ(copied, row.clipboard) << "the last copy";
    EXPECT_EQ(bells, row.bells) << "bells rung";
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviourThroughKeys, ::testing::ValuesIn(behaviourCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::cases
