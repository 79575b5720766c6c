// The clipboard keys of the Windows program: Ctrl+V and Shift+Insert paste the clipboard's text, Ctrl+C and
// Ctrl+Insert copy the displayed value as a literal. Which key does what is the shell's translateKey; this
// part turns a key-down message into its question and reads the clipboard's text for pasteText. The read
// runs on a thread of its own, since the clipboard's owner may take any time to render its text, and the
// window waits for it no longer than a paste may take. It puts nothing on the clipboard itself
// (placeOnClipboard does, for every copy).
#pragma once

#include <windows.h>

namespace zifferon {

// Posted to the window by the paste's reading thread when it has read; wParam is the paste's number.
constexpr UINT PASTE_READ_DONE = WM_APP + 1;
// The timer that ends the wait for the paste's text.
constexpr UINT_PTR PASTE_TIMER = 1;

// A WM_KEYDOWN's virtual key, with the modifier keys held now: true when it was a clipboard key and has
// been carried out. The WM_CHAR that may follow (0x16 for Ctrl+V, 0x03 for Ctrl+C) means nothing to the
// calculator and goes on as before.
bool clipboardKey(HWND window, WPARAM virtualKey);

// The paste: starts reading the clipboard's CF_UNICODETEXT as UTF-8 (else its CF_TEXT) for pasteText. A
// paste asked for while another waits is dropped; a clipboard held open by another program, an owner that
// does not render the text in time or is still rendering it for the last paste, no text, or a text longer
// than a paste may be is refused with one beep. The keys go on meanwhile.
void pasteClipboard(HWND window);
// PASTE_READ_DONE: the text read for the paste of that number, handed to pasteText if it is still waited for.
void pasteRead(WPARAM paste);
// PASTE_TIMER: the paste still waiting is refused.
void pasteTimeUp();

}  // namespace zifferon
