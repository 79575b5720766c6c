// The copy key's platform-free half: takes calc.clipText (at most 32 characters) and hands it to the
// front end's clipboard (BackendEffects::putOnClipboard); the literal copy (copyLiteral, shell.h) hands the
// same text without its grouping commas, the lamps' digits behind 0b. Owning the system clipboard and
// answering other programs is the front end's work.
#pragma once

namespace zifferon {

// Hands the text of calc.clipText up to its NUL, at most 32 characters, to the front end's clipboard, in a
// block of 33 bytes with zeros behind the text.
void copyToClipboard();

// Carries out the engine's copy request: the copy carries what the display shows at that moment, so while
// the lamps show their digits go into calc.clipText first, even when no paint has drawn them yet (unless the
// front end asked for copies as the last paint left them). Without a clipboard nothing is copied and
// calc.clipText stays as the engine left it.
void copyShownText();

}  // namespace zifferon
