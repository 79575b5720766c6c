#include "clipboard_export.h"

#include <array>
#include <cstring>

#include "calc_state.h"
#include "literal.h"
#include "shell.h"

namespace zifferon {

namespace {

ClipboardSink clipboardSink = nullptr;
// The block handed to the backend: always 33 bytes, the text and zeros behind it.
std::array<char, CLIP_SIZE> clipboardBlock{};

static_assert(CLIP_SIZE == MAX_COPY_LENGTH + 1);

}  // namespace

void installClipboard(ClipboardSink sink) { clipboardSink = sink; }

void copyToClipboard() {
    clipboardBlock.fill('\0');
    std::size_t length = 0;
    while (length < CLIP_SIZE - 1 && calc.clipText[length] != '\0') {
        clipboardBlock[length] = calc.clipText[length];
        ++length;
    }
    if (clipboardSink) clipboardSink(clipboardBlock.data(), length);
}

void copyShownText() {
    if (!clipboardSink) return;
    if (calc.showBits) writeLampText();
    copyToClipboard();
}

void copyLiteral() {
    if (!clipboardSink) return;
    if (calc.showBits) writeLampText();
    clipboardBlock.fill('\0');
    cleanLiteral(calc.clipText.data(), clipboardBlock);
    clipboardSink(clipboardBlock.data(), std::strlen(clipboardBlock.data()));
}

}  // namespace zifferon
