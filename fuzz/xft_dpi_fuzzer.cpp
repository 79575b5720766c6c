// Any resource text, as any client may write RESOURCE_MANAGER on the root window: the dpi read from it is
// always one from 1 to 9999, and it is the last "Xft.dpi:" line's whole number when that line holds a plain
// number in range (digits, perhaps a fraction, blanks around), 96 otherwise or when there is no such line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.h"
#include "xft_dpi.h"

using namespace zifferon;
using zifferon::fuzz::require;

namespace {

// The rule told again in other words: -1 for a line that is no Xft.dpi line, 96 for one whose value is no
// dpi, else the dpi.
int lineDpi(std::string_view line) {
    const auto drop = [&](std::string_view chars) {
        const std::size_t first = line.find_first_not_of(chars);
        line.remove_prefix(first == std::string_view::npos ? line.size() : first);
    };
    drop(" \t");
    if (line.substr(0, 7) != "Xft.dpi") return -1;
    line.remove_prefix(7);
    drop(" \t");
    if (line.empty() || line[0] != ':') return -1;
    line.remove_prefix(1);
    drop(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    line = line.substr(0, last == std::string_view::npos ? 0 : last + 1);
    const std::size_t digits = line.find_first_not_of("0123456789");
    std::string_view whole = line.substr(0, digits);
    std::string_view rest = digits == std::string_view::npos ? std::string_view() : line.substr(digits);
    if (whole.empty()) return 96;
    if (!rest.empty() && (rest[0] != '.' || rest.substr(1).find_first_not_of("0123456789") != std::string_view::npos))
        return 96;
    const std::size_t nonZero = whole.find_first_not_of('0');
    whole = nonZero == std::string_view::npos ? std::string_view() : whole.substr(nonZero);
    if (whole.empty() || whole.size() > 4) return 96;
    return std::stoi(std::string(whole));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int dpi = xftDpi(text);
    require(dpi >= 1 && dpi <= 9999, "a dpi from 1 to 9999");
    int expected = 96;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = text.find('\n', at);
        const int line = lineDpi(text.substr(at, end == std::string_view::npos ? text.size() - at : end - at));
        if (line > 0) expected = line;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    require(dpi == expected, "the last Xft.dpi line's value, or 96");
    return 0;
}
