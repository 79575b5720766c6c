// The copy key's platform-free half: takes calc.clipText (at most 32 characters) and hands it to the
// clipboard of whichever backend installed one; the literal copy (copyLiteral, shell.h) hands the same text
// without its grouping commas, the lamps' digits behind 0b. Owning the system clipboard and answering
// other programs is the backend's work. Internal to the shell; a backend registers its clipboard through
// startShell.
#pragma once

#include <cstddef>

namespace zifferon {

// Called with the text and its length; the text stays valid until the next copy.
using ClipboardSink = void (*)(const char* text, std::size_t length);

void installClipboard(ClipboardSink sink);

// Hands the text of calc.clipText up to its NUL, at most 32 characters, to the installed clipboard.
void copyToClipboard();

// Carries out the engine's copy request: the copy carries what the display shows at that moment, so while
// the lamps show their digits go into calc.clipText first, even when no paint has drawn them yet. Without an
// installed clipboard nothing is copied and calc.clipText stays as the engine left it.
void copyShownText();

}  // namespace zifferon
