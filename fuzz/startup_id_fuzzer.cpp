// Any startup id, as a launcher may put it in DESKTOP_STARTUP_ID: the remove message quotes it so that a
// listener reads back exactly the id, the message goes out whole in 20-byte pieces ending in NULs, and a
// launch time is read only from an id that ends in "_TIME" and the digits of a 32-bit number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rules.h"
#include "startup_notice.h"

using namespace zifferon;
using zifferon::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view id(reinterpret_cast<const char*>(data), size);

    const std::string message = startupRemoveMessage(id);
    constexpr std::string_view OPENING = "remove: ID=\"";
    require(message.starts_with(OPENING) && message.size() > OPENING.size() && message.back() == '"',
            "the id stands quoted");
    std::string readBack;
    for (std::size_t i = OPENING.size(); i + 1 < message.size(); ++i) {
        char c = message[i];
        require(c != '"', "no quote inside stands unescaped");
        if (c == '\\') {
            require(i + 2 < message.size(), "an escape is followed by its character");
            c = message[++i];
            require(c == '"' || c == '\\', "only quotes and backslashes are escaped");
        }
        readBack += c;
    }
    require(readBack == id, "a listener reads back exactly the id");

    std::string joined;
    for (const std::string& piece : startupPieces(message)) {
        require(piece.size() == STARTUP_PIECE, "every piece is one client message's 20 bytes");
        joined += piece;
    }
    require(joined.size() >= message.size() + 1 && joined.size() < message.size() + 1 + STARTUP_PIECE,
            "the message and its NUL in as few pieces as hold them");
    require(joined.compare(0, message.size(), message) == 0, "the pieces carry the message");
    require(joined.find_first_not_of('\0', message.size()) == std::string::npos, "NULs behind it");

    const auto time = startupTime(id);
    const std::size_t mark = id.rfind("_TIME");
    const std::string_view digits = mark == std::string_view::npos ? std::string_view() : id.substr(mark + 5);
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    const bool fits = allDigits && (significant.size() < 10 ||
                                    (significant.size() == 10 && significant <= std::string_view("4294967295")));
    require(time.has_value() == fits, "a time only from _TIME and a 32-bit number at the end");
    if (time) require(std::to_string(*time) == (significant.empty() ? "0" : std::string(significant)), "its value");
    return 0;
}
