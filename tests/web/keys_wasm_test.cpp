// zifferon-keys built for WebAssembly, run by node's WASI, against the native program on the same random key
// sequences: the same bytes out, trace and display, key for key. The keys come on standard input, as a
// pipe of keys would bring them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "random_keys.h"

namespace zifferon {
namespace {

namespace fs = std::filesystem;
using window_support::milliseconds;

constexpr std::size_t SEQUENCES = 300, LONGEST = 80;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KeysInWebAssembly : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zifferon-keys-wasm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        sequences = support::randomKeySequences(2100, SEQUENCES, LONGEST);
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            std::ofstream(folder / (std::to_string(i) + ".in"), std::ios::binary) << sequences[i];
        }
    }
    void TearDown() override { fs::remove_all(folder); }

    // Both programs on every sequence with the same options, compared.
    void compare(const std::vector<std::string>& options) {
        std::vector<std::string> command = {"node", "--expose-gc", RUN_KEYS_WASM, KEYS_WASM, folder.string()};
        command.push_back(std::to_string(sequences.size()));
        command.insert(command.end(), options.begin(), options.end());
        const window_support::Finished wasm = window_support::runTool(command, milliseconds(240000));
        ASSERT_TRUE(wasm.exited && wasm.code == 0)
            << "node ended with " << wasm.code << ", signal " << wasm.signal << ": " << wasm.err;
        for (std::size_t i = 0; i < sequences.size(); ++i) {
            std::vector<std::string> native = {ZIFFERON_KEYS};
            native.insert(native.end(), options.begin(), options.end());
            const window_support::Finished run = window_support::runTool(native, milliseconds(10000), sequences[i]);
            ASSERT_TRUE(run.exited) << "the native zifferon-keys did not finish";
            const std::string name = std::to_string(i);
            SCOPED_TRACE("keys " + ::testing::PrintToString(sequences[i]));
            EXPECT_EQ(contents(folder / (name + ".wasm.code")), std::to_string(run.code));
            const std::string out = contents(folder / (name + ".wasm.out"));
            ASSERT_EQ(out, run.out);
        }
    }

    fs::path folder;
    std::vector<std::string> sequences;
};

TEST_F(KeysInWebAssembly, TracesTheSameBytes) { compare({"--trace"}); }

TEST_F(KeysInWebAssembly, ShowsTheSameDisplays) { compare({"--plain"}); }

}  // namespace
}  // namespace zifferon
