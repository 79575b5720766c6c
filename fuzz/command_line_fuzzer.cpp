// Any command line the window programs may be started with: the arguments are the input's NUL-separated
// pieces, and a piece "\xFF" stands for a null pointer, which ends argv early. The rule: the first --help or
// --version before the end decides, and nothing else means anything; the texts printed are whole lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_rules.h"
#include "shell.h"

using namespace zifferon;
using zifferon::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces(1, "zifferon");
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t at = 0; at <= size;) {
        const void* end = std::memchr(text + at, '\0', size - at);
        const std::size_t next = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : size;
        pieces.emplace_back(text + at, next - at);
        at = next + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& piece : pieces) argv.push_back(piece == "\xFF" ? nullptr : piece.c_str());

    CommandLineAsk expected = CommandLineAsk::OpenWindow;
    for (std::size_t i = 1; i < argv.size() && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) {
            expected = argv[i][2] == 'h' ? CommandLineAsk::Help : CommandLineAsk::Version;
            break;
        }
    }
    const CommandLineAsk asked = commandLineAsk(static_cast<int>(argv.size()), argv.data());
    require(asked == expected, "the first --help or --version decides");
    for (const char* printed : {helpText(HelpFor::X11), helpText(HelpFor::Windows), versionText()}) {
        const std::size_t length = std::strlen(printed);
        require(length > 0 && printed[length - 1] == '\n', "what is printed ends in a newline");
    }
    return 0;
}
