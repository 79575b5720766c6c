// What a copy hands to the backend's clipboard: clipText up to its NUL, never more than 32 characters.
#include <gtest/gtest.h>

#include "clipboard_export.h"
#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

using CopyTest = ShellTest;

struct CopyCase {
    const char* name;
    const char* keys;  // typed, with a paint after each key that asks for one
    std::vector<std::string> copied;
};

void PrintTo(const CopyCase& row, std::ostream* out) { *out << row.name; }

const CopyCase COPY_CASES[] = {
    {"rightAfterStartUpTheTextIsEmpty", "P", {""}},
    {"displayLineArrivesWithoutItsSignBlank", "H ff*2=PD 1_P", {"0x1FE", "-1"}},
    {"paintedLampsArriveAsThirtyTwoDigits", "5Bp", {std::string(29, '0') + "101"}},
    {"copyingTwiceHandsTheSameTextTwice", "7PP", {"7", "7"}},
};

class CopyCaseTest : public ShellTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyCaseTest, HandsTheTextAndItsLength) {
    const CopyCase& row = GetParam();
    typeAndPaint(row.keys);
    EXPECT_EQ(shellLog.copied, row.copied);
    std::vector<std::size_t> lengths;
    for (const std::string& text : row.copied) lengths.push_back(text.size());
    EXPECT_EQ(shellLog.copiedLengths, lengths);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyCaseTest, ::testing::ValuesIn(COPY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTest, TextWithoutItsNulStopsAtThirtyTwo) {
    calc.clipText.fill('9');  // a text with its terminator lost still copies 32 characters and no more
    copyToClipboard();
    ASSERT_EQ(shellLog.copied.size(), 1u);
    EXPECT_EQ(shellLog.copied[0], std::string(32, '9'));
    EXPECT_EQ(shellLog.copiedLengths[0], 32u);
}

TEST_F(CopyTest, WithoutAClipboardNothingHappens) {
    // The copy key still works as a key (no bell, the entry goes on); a clipboard installed afterwards gets
    // the copies from then on.
    withoutClipboard();
    typeAndPaint("12P3");
    EXPECT_TRUE(shellLog.copied.empty());
    EXPECT_EQ(shellLog.beeps, 0);
    withClipboard();
    typeAndPaint("P");
    EXPECT_EQ(shellLog.copied, (std::vector<std::string>{"123"}));
}

}  // namespace
}  // namespace zifferon::testing
