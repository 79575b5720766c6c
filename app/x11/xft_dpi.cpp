#include "xft_dpi.h"

#include "shell.h"

namespace zifferon {

namespace {

constexpr std::string_view NAME = "Xft.dpi";
constexpr int MOST_DPI = 9999;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// A plain decimal number, digits with an optional fraction, blanks around it: its whole part, or -1.
// Signs, exponents and trailing words make it no number.
int dpiValue(std::string_view value) {
    value = skipBlanks(value);
    while (!value.empty() && (isBlank(value.back()) || value.back() == '\r')) value.remove_suffix(1);
    int whole = 0;
    std::size_t at = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        whole = whole * 10 + (value[at] - '0');
        if (whole > MOST_DPI) return -1;  // checked at every digit, so it never overflows
    }
    if (at == 0) return -1;
    if (at < value.size() && value[at] == '.') {
        for (++at; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {}
    }
    if (at != value.size() || whole < 1) return -1;
    return whole;
}

}  // namespace

int xftDpi(std::string_view resources) {
    // Several Xft.dpi lines (a hand-made text; xrdb writes one): the last one wins, as it would in a
    // resource database built from the text. Only the exact name counts: "*dpi" or "Xft*dpi" lines are
    // patterns meant for other programs too, and desktops write Xft.dpi itself.
    int dpi = DEFAULT_DPI;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        line = skipBlanks(line);
        if (!line.starts_with(NAME)) continue;
        line = skipBlanks(line.substr(NAME.size()));
        if (line.empty() || line.front() != ':') continue;
        const int value = dpiValue(line.substr(1));
        dpi = value > 0 ? value : DEFAULT_DPI;
    }
    return dpi;
}

}  // namespace zifferon
