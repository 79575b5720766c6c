// Nanoseconds per key through handleKey, with no host effects installed, for the kinds of key a user
// presses most and for the slowest paths (the longest entries and three-digit exponents).
#include <benchmark/benchmark.h>

#include <string_view>

#include "calc_state.h"
#include "engine.h"

namespace {

using namespace zifferon;

void runKeys(benchmark::State& state, std::string_view keys) {
    buildGlyphOffsets();
    for (auto _ : state) {
        resetCalc();
        for (unsigned char key : keys) handleKey(key);
        benchmark::DoNotOptimize(calc.displayCells);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
    state.counters["ns/key"] = benchmark::Counter(static_cast<double>(state.iterations() * keys.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void typingDigits(benchmark::State& state) { runKeys(state, "1234567.89"); }
void operatorChain(benchmark::State& state) { runKeys(state, "12+34-5*6/7&255|3^9S2="); }
void modeSwitches(benchmark::State& state) { runKeys(state, "4294967295HOBHOBHOBD"); }
void longestEntry(benchmark::State& state) { runKeys(state, "99999999999999999999999999999999999999"); }
void longestFraction(benchmark::State& state) { runKeys(state, "0.000000000000000000000000000000000001"); }
void threeDigitExponents(benchmark::State& state) {
    // Three 38-digit entries multiplied reach 1E+114; each sign change then shows a three-digit exponent.
    runKeys(state,
            "99999999999999999999999999999999999999*99999999999999999999999999999999999999*"
            "99999999999999999999999999999999999999=____________________");
}

BENCHMARK(typingDigits);
BENCHMARK(operatorChain);
BENCHMARK(modeSwitches);
BENCHMARK(longestEntry);
BENCHMARK(longestFraction);
BENCHMARK(threeDigitExponents);

}  // namespace

BENCHMARK_MAIN();
