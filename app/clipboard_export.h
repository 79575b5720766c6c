// The copy key's platform-free half: takes calc.clipText (at most 32 characters) and hands it to the
// clipboard of whichever backend installed one; or, for the literal copy, the same text as a number other
// programs read back (no grouping commas). Owning the system clipboard and answering other programs
// is the backend's work.
#pragma once

#include <cstddef>

namespace zifferon {

// Called with the text and its length; the text stays valid until the next copy.
using ClipboardSink = void (*)(const char* text, std::size_t length);

void installClipboard(ClipboardSink sink);

// Carries out the engine's export request: the text of calc.clipText up to its NUL, at most 32 characters.
void copyToClipboard();

// The literal copy: calc.clipText without its grouping commas, so 0xFFFF,FFFF arrives as 0xFFFFFFFF and
// 1,234,567.5 as 1234567.5; the lamps' 32 digits arrive as they are. Changes nothing, sounds nothing.
void copyLiteral();

}  // namespace zifferon
