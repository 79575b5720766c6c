// The Xft.dpi line found in a resource text: which lines count, which values are numbers, which line wins.
#include <gtest/gtest.h>

#include <string>

#include "xft_dpi.h"

namespace zifferon {
namespace {

// One resource text and the dpi expected from it; name also becomes part of the test's name.
struct DpiCase {
    const char* name;
    // A std::string rather than a C string, so that a row can hold a NUL inside its text by giving
    // the length.
    std::string resources;
    // 96 is the result when no usable value is found. No row writes 96 as its number, so a 96 here
    // always means that fallback.
    int dpi;
};

// clang-format off
const DpiCase DPI_CASES[] = {
    /* name                          resources                                           dpi */
    {"NoResources",                  "",                                                 96},
    {"OnlyTheLine",                  "Xft.dpi:\t192\n",                                  192},
    {"WithoutFinalNewline",          "Xft.dpi: 144",                                     144},
    {"AmongOtherLines",              "Xcursor.size:\t24\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
    {"FractionTruncated",            "Xft.dpi: 191.9\n",                                 191},
    {"FractionWithoutDigits",        "Xft.dpi: 100.\n",                                  100},
    {"BlanksAroundEverything",       "  Xft.dpi \t:  \t 168 \t\r\n",                   168},
    {"SmallestAccepted",             "Xft.dpi: 1\n",                                     1},
    {"LargestAccepted",              "Xft.dpi: 9999.99\n",                               9999},
    {"Zero",                         "Xft.dpi: 0\n",                                     96},
    {"BelowOne",                     "Xft.dpi: 0.75\n",                                  96},
    {"Negative",                     "Xft.dpi: -192\n",                                  96},
    {"Plus",                         "Xft.dpi: +192\n",                                  96},
    {"TenThousand",                  "Xft.dpi: 10000\n",                                 96},
    {"Overflow",                     "Xft.dpi: 99999999999999999999999999\n",            96},
    {"Exponent",                     "Xft.dpi: 1.92e2\n",                                96},
    {"TrailingWord",                 "Xft.dpi: 192dpi\n",                                96},
    {"LeadingPoint",                 "Xft.dpi: .5\n",                                    96},
    {"Empty",                        "Xft.dpi:\n",                                       96},
    {"Junk",                         "Xft.dpi: ninety-six\n",                            96},
    {"NoColon",                      "Xft.dpi 192\n",                                    96},
    {"StarPattern",                  "*dpi: 192\n",                                      96},
    {"ClassPattern",                 "Xft*dpi: 192\n",                                   96},
    {"OtherCase",                    "Xft.Dpi: 192\n",                                   96},
    {"LongerName",                   "Xft.dpiScale: 192\n",                              96},
    {"NameInsideAValue",             "foo: Xft.dpi: 192\n",                              96},
    {"CommentedOut",                 "! Xft.dpi: 192\n",                                 96},
    {"LastLineWins",                 "Xft.dpi: 120\nXft.dpi: 192\n",                     192},
    {"LastLineWinsEvenWhenJunk",     "Xft.dpi: 192\nXft.dpi: huge\n",                    96},
    {"NumberOnTheNextLine",          "Xft.dpi:\n192\n",                                  96},
    {"EmbeddedNulEndsNothing",       std::string("a: b\0c\nXft.dpi: 144\n", 20),         144},
};
// clang-format on

class XftDpiTest : public ::testing::TestWithParam<DpiCase> {};

TEST_P(XftDpiTest, ReadsTheLastXftDpiLine) {
    EXPECT_EQ(xftDpi(GetParam().resources), GetParam().dpi) << GetParam().resources;
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, so a new
// row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Lines, XftDpiTest, ::testing::ValuesIn(DPI_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The scan reads only the view it is given: a number cut off by the view's end is taken as it stands.
TEST(XftDpi, StopsAtTheEndOfTheView) {
    const std::string text = "Xft.dpi: 1923";
    // The first 12 of the 13 characters end after 192. Reading one character past the view would
    // find the 3 and give 1923.
    EXPECT_EQ(xftDpi(std::string_view(text).substr(0, 12)), 192);
}

// Several megabytes of other lines, the setting at the very end.
TEST(XftDpi, FindsTheLineAtTheEndOfAHugeText) {
    std::string text;
    while (text.size() < 7'000'000) text += "Some.program.resource.name:\tsome value for it\n";
    // Each filler line ends in a newline, so the setting starts a line of its own; in the middle
    // of a line it would not count. The filler is 46 bytes a line, so 152,174 lines, or 7,000,004
    // bytes, come before it.
    text += "Xft.dpi:\t192\n";
    EXPECT_EQ(xftDpi(text), 192);
}

}  // namespace
}  // namespace zifferon
