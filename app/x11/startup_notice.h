// Startup notification as a launcher asks for it through DESKTOP_STARTUP_ID: the text of the message that
// ends the launch, cut into the 20-byte pieces of an X client message, and the launch time in the id. Pure
// text work; setting the window's properties and sending the pieces is the window's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zifferon {

inline constexpr std::size_t STARTUP_PIECE = 20;  // the data bytes of one format-8 client message

// "remove: ID=\"<id>\"", the id quoted, with a backslash before each double quote and backslash in it.
std::string startupRemoveMessage(std::string_view id);

// message and its terminating NUL in pieces of STARTUP_PIECE bytes, the last one padded with NULs.
std::vector<std::string> startupPieces(std::string_view message);

// The launch time the id ends with, as "_TIME<decimal X timestamp>"; none when it has no such end or the
// number does not fit 32 bits.
std::optional<std::uint32_t> startupTime(std::string_view id);

}  // namespace zifferon
