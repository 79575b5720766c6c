#include "clipboard_export.h"

#include <array>
#include <cstring>

#include "calc_state.h"
#include "literal.h"
#include "paint.h"
#include "shell.h"
#include "shell_effects.h"

namespace zifferon {

namespace {

// The block handed to the backend: always 33 bytes, the text and zeros behind it.
std::array<char, CLIP_SIZE> clipboardBlock{};

static_assert(CLIP_SIZE == MAX_COPY_LENGTH + 1);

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
    const auto sink = backendEffects().putOnClipboard;
    if (!sink) return;
    if (calc.showBits) writeLampText();
    clipboardBlock.fill('\0');
    cleanLiteral(calc.clipText.data(), clipboardBlock);
    sink(clipboardBlock.data(), std::strlen(clipboardBlock.data()));
}

}  // namespace zifferon
