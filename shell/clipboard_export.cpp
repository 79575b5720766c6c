#include "clipboard_export.h"

#include <array>
#include <cstring>

#include "announcement.h"
#include "calc_state.h"
#include "literal.h"
#include "paint.h"
#include "shell.h"
#include "shell_effects.h"

namespace zifferon {

namespace {

// The block handed to the front end: the text and zeros behind it, clipboardBlockSize bytes in all.
std::array<char, MAX_COPY_LENGTH + 1> clipboardBlock{};

// The lamps' digits behind their prefix, the longest copy; the copy key's text is never longer than clipText.
constexpr char BINARY_PREFIX[] = "0b";
static_assert(MAX_COPY_LENGTH == sizeof BINARY_PREFIX - 1 + 32 && CLIP_SIZE == COPY_BLOCK_SIZE);
static_assert(clipboardBlockSize(MAX_COPY_LENGTH) == sizeof clipboardBlock);

}  // namespace

void copyToClipboard() {
    clipboardBlock.fill('\0');
    std::size_t length = 0;
    while (length < CLIP_SIZE - 1 && calc.clipText[length] != '\0') {
        clipboardBlock[length] = calc.clipText[length];
        ++length;
    }
    if (const auto sink = backendEffects().putOnClipboard) sink(clipboardBlock.data(), length);
}

void copyShownText() {
    if (!backendEffects().putOnClipboard) return;
    if (calc.showBits && !backendEffects().copyAsLastPainted) writeLampText();
    copyToClipboard();
}

void copyLiteral() {
    noteLiteralCopy();
    const auto sink = backendEffects().putOnClipboard;
    if (!sink) return;
    clipboardBlock.fill('\0');
    if (calc.showBits) {
        // Without the prefix the 32 digits read as octal in C and shells, and as decimal in most else.
        writeLampText();
        std::memcpy(clipboardBlock.data(), BINARY_PREFIX, sizeof BINARY_PREFIX - 1);
        std::memcpy(clipboardBlock.data() + sizeof BINARY_PREFIX - 1, calc.clipText.data(), 32);
    } else {
        std::array<char, CLIP_SIZE> literal;
        cleanLiteral(calc.clipText.data(), literal);
        std::memcpy(clipboardBlock.data(), literal.data(), std::strlen(literal.data()));
    }
    sink(clipboardBlock.data(), std::strlen(clipboardBlock.data()));
}

}  // namespace zifferon
