/*
 * Turns an id into a quoted message, a message into equal pieces and an id's tail into a number;
 * the functions share no state.
 */
#include "startup_notice.h"

namespace zifferon {

std::string startupRemoveMessage(std::string_view id) {
    // Always quoted, the simplest form every listener reads, whatever the id holds.
    std::string message = "remove: ID=\"";
    for (const char c : id) {
        if (c == '"' || c == '\\') message += '\\';
        message += c;
    }
    message += '"';
    return message;
}

std::vector<std::string> startupPieces(std::string_view message) {
    std::string text(message);
    // Added before the rounding, so a 20-byte message becomes 21 bytes and fills two pieces, and
    // an empty one still gives one.
    text += '\0';
    text.resize((text.size() + STARTUP_PIECE - 1) / STARTUP_PIECE * STARTUP_PIECE, '\0');
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += STARTUP_PIECE) pieces.push_back(text.substr(at, STARTUP_PIECE));
    return pieces;
}

std::optional<std::uint32_t> startupTime(std::string_view id) {
    constexpr std::string_view MARK = "_TIME";
    const std::size_t mark = id.rfind(MARK);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view digits = id.substr(mark + MARK.size());
    if (digits.empty()) return std::nullopt;
    std::uint64_t time = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        time = time * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked at each digit, so time fits 32 bits before the next multiplication and cannot
        // overflow 64, however many digits follow.
        if (time > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(time);
}

}  // namespace zifferon
