// The key path must not touch the heap: every C++ allocation in this program is counted, and typing a
// full session of keys must leave the count where it was.
#include <gtest/gtest.h>

#include <string_view>

#include "calc_state.h"
#include "count_allocations.h"
#include "engine.h"

namespace {

TEST(KeyPath, AllocatesNothing) {
    zifferon::resetCalc();
    zifferon::buildGlyphOffsets();
    constexpr std::string_view keys =
        "1234567.89+99999999999999999999999999999999999999*3=_/0=\x1b"
        "H ff*2=Oxu7B101~<>S3=D1/3=tmrpP"
        "0/0=\x1b"
        "12\b\b\b.,5u\r\n7";
    const std::size_t before = allocationCount();
    for (unsigned char key : keys) zifferon::handleKey(key);
    EXPECT_EQ(allocationCount(), before);
    EXPECT_NE(zifferon::calc.displayCells[14], 0);  // the keys did reach the display
}

}  // namespace
