// A fresh calculator for every test, with host effects counted, and helpers to type keys and read the
// display the way a person reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc_state.h"
#include "engine_internal.h"
#include "host.h"

namespace zifferon::testing {

struct EffectLog {
    int beeps = 0;
    int repaints = 0;
    std::vector<std::string> exports;  // clipText at each export request
};

inline EffectLog effectLog;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCalc();
        buildGlyphOffsets();
        effectLog = EffectLog{};
        installHost(HostEffects{
            .beep = [] { ++effectLog.beeps; },
            .repaint = [] { ++effectLog.repaints; },
            .exportClipboard = [] { effectLog.exports.emplace_back(calc.clipText.data()); },
        });
    }
    void TearDown() override { installHost(HostEffects{}); }

    // Each byte of keys is one key code.
    static void type(const std::string& keys) {
        for (unsigned char c : keys) handleKey(c);
    }

    static const EffectLog& effects() { return effectLog; }
};

// The 15 cells as characters, leading blanks removed; the lamps as 32 digits, most significant first.
inline std::string shown() {
    if (calc.showBits) {
        std::string bits;
        for (int i = 31; i >= 0; --i) bits += (calc.bitPattern >> i & 1u) ? '1' : '0';
        return bits;
    }
    std::string cells;
    for (std::uint8_t cell : calc.displayCells) cells += GLYPH_CHARS[cell / GLYPH_PITCH];
    return cells.substr(std::min(cells.find_first_not_of(' '), cells.size()));
}

// The 15 cells exactly, blanks written as '_'.
inline std::string cells() {
    std::string out;
    for (std::uint8_t cell : calc.displayCells) out += cell == 0 ? '_' : GLYPH_CHARS[cell / GLYPH_PITCH];
    return out;
}

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace zifferon::testing
