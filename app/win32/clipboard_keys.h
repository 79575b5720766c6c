// The clipboard keys of the Windows program: Ctrl+V and Shift+Insert paste the clipboard's text, Ctrl+C and
// Ctrl+Insert copy the displayed value as a literal. Which key does what is the shell's translateKey; this
// part turns a key-down message into its question and reads the clipboard's text for pasteText. It puts
// nothing on the clipboard itself (placeOnClipboard does, for every copy).
#pragma once

#include <windows.h>

namespace zifferon {

// A WM_KEYDOWN's virtual key, with the modifier keys held now: true when it was a clipboard key and has
// been carried out. The WM_CHAR that may follow (0x16 for Ctrl+V, 0x03 for Ctrl+C) means nothing to the
// calculator and goes on as before.
bool clipboardKey(HWND window, WPARAM virtualKey);

// The paste: the clipboard's CF_UNICODETEXT as UTF-8, else its CF_TEXT, handed to pasteText; no text, a
// clipboard held open by another program or a text longer than a paste may be is refused with one beep.
void pasteClipboard(HWND window);

}  // namespace zifferon
