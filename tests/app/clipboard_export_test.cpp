// What a copy hands to the backend's clipboard: clipText up to its NUL, never more than 32 characters.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace zifferon::testing {
namespace {

using CopyTest = ShellTest;

TEST_F(CopyTest, RightAfterStartUpTheTextIsEmpty) {
    typeAndPaint("P");
    ASSERT_EQ(shellLog.copied.size(), 1u);
    EXPECT_EQ(shellLog.copied[0], "");
    EXPECT_EQ(shellLog.copiedLengths[0], 0u);
}

TEST_F(CopyTest, DisplayLineArrivesWithoutItsSignBlank) {
    typeAndPaint("H ff*2=P");
    typeAndPaint("D 1_P");
    EXPECT_EQ(shellLog.copied, (std::vector<std::string>{"0x1FE", "-1"}));
    EXPECT_EQ(shellLog.copiedLengths, (std::vector<std::size_t>{5, 2}));
}

TEST_F(CopyTest, PaintedLampsArriveAsThirtyTwoDigits) {
    typeAndPaint("5B");
    typeAndPaint("p");
    ASSERT_EQ(shellLog.copied.size(), 1u);
    EXPECT_EQ(shellLog.copied[0], std::string(29, '0') + "101");
    EXPECT_EQ(shellLog.copiedLengths[0], 32u);
}

TEST_F(CopyTest, CopyingTwiceHandsTheSameTextTwice) {
    typeAndPaint("7PP");
    EXPECT_EQ(shellLog.copied, (std::vector<std::string>{"7", "7"}));
}

TEST_F(CopyTest, TextWithoutItsNulStopsAtThirtyTwo) {
    calc.clipText.fill('9');  // a text with its terminator lost still copies 32 characters and no more
    copyToClipboard();
    ASSERT_EQ(shellLog.copied.size(), 1u);
    EXPECT_EQ(shellLog.copied[0], std::string(32, '9'));
    EXPECT_EQ(shellLog.copiedLengths[0], 32u);
}

TEST_F(CopyTest, WithoutAClipboardNothingHappens) {
    installClipboard(nullptr);
    typeAndPaint("12P");
    EXPECT_TRUE(shellLog.copied.empty());
    EXPECT_EQ(shellLog.beeps, 0);
}

}  // namespace
}  // namespace zifferon::testing
