// The launch-ending message and its pieces, and the launch time read from a startup id.
#include <gtest/gtest.h>

#include <string>

#include "startup_notice.h"

namespace zifferon {
namespace {

// One row of the message table: id is the raw startup id, message the whole text expected for it,
// prefix and quotes included.
struct MessageCase {
    const char* name;
    std::string id;
    std::string message;
};

// A quote or backslash in the id gains a backslash of its own, while a space stays as it is. The
// two characters \" thus become the four \\\" inside the outer quotes.
const MessageCase MESSAGES[] = {
    {"Plain", "openbox-123-host-zifferon-0_TIME4567", "remove: ID=\"openbox-123-host-zifferon-0_TIME4567\""},
    {"Space", "my id", "remove: ID=\"my id\""},
    {"Quote", "a\"b", "remove: ID=\"a\\\"b\""},
    {"Backslash", "a\\b", "remove: ID=\"a\\\\b\""},
    {"BackslashBeforeQuote", "\\\"", "remove: ID=\"\\\\\\\"\""},
    {"Empty", "", "remove: ID=\"\""},
};

TEST(StartupNotice, RemoveMessageQuotesTheId) {
    for (const MessageCase& row : MESSAGES) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startupRemoveMessage(row.id), row.message);
    }
}

// Lengths around the piece size: the NUL always fits, in a piece of its own when the text fills the last.
TEST(StartupNotice, PiecesCarryTheTextAndOneNul) {
    for (const std::size_t length : {0u, 1u, 18u, 19u, 20u, 21u, 39u, 40u, 41u, 77u}) {
        SCOPED_TRACE(length);
        std::string message;
        // With pieces of 20 bytes they would begin with a, u, o and i, so a swapped or repeated
        // piece shows in the joined text.
        for (std::size_t i = 0; i < length; ++i) message += static_cast<char>('a' + i % 26);
        const std::vector<std::string> pieces = startupPieces(message);
        // For a piece of 20 bytes, length 19 gives 19 / 20 + 1 = 1 piece and length 20 gives 2.
        ASSERT_EQ(pieces.size(), length / STARTUP_PIECE + 1);
        std::string joined;
        for (const std::string& piece : pieces) {
            EXPECT_EQ(piece.size(), STARTUP_PIECE);
            joined += piece;
        }
        EXPECT_EQ(joined.substr(0, length), message);
        EXPECT_EQ(joined.find('\0'), length);
        // After the text only NULs may follow, so the padding carries no stray bytes.
        EXPECT_EQ(joined.find_first_not_of('\0', length), std::string::npos);
    }
}

struct TimeCase {
    const char* name;
    const char* id;
    // Empty means that the id gives no usable time, which is not the same as time 0.
    std::optional<std::uint32_t> time;
};

// 4294967295 is the largest value 32 bits hold; one more must give no time, not wrap to 0.
const TimeCase TIMES[] = {
    {"AtTheEnd", "launcher-42-host-zifferon-0_TIME123456", 123456u},
    {"Zero", "x_TIME0", 0u},
    {"Largest", "x_TIME4294967295", 4294967295u},
    {"TooLarge", "x_TIME4294967296", std::nullopt},
    {"ManyDigits", "x_TIME99999999999999999999999", std::nullopt},
    {"NoTime", "launcher-42-host-zifferon-0", std::nullopt},
    {"NoDigits", "x_TIME", std::nullopt},
    {"NotAtTheEnd", "x_TIME12-y", std::nullopt},
    {"LastMarkCounts", "a_TIME5_TIME7", 7u},
    {"Lowercase", "x_time12", std::nullopt},
};

TEST(StartupNotice, LaunchTimeFromTheIdsEnd) {
    for (const TimeCase& row : TIMES) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startupTime(row.id), row.time);
    }
}

}  // namespace
}  // namespace zifferon
