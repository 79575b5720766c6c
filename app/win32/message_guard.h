// What the window believes of a message before it acts on it. Any program can post any message number with
// any parameters to any window, and a posted message is never translated: its "pointer" is whatever number
// the sender put there, and nobody collects an answer to it. The messages whose meaning only the system can
// give (a pointer to fill or read, a focus or a destruction that really happened, a request whose answer is
// handed back) are therefore taken only when they were sent: a posted copy becomes WM_NULL before any
// message loop dispatches it, ours or a modal one of the system's (a move, a menu). It decides nothing about
// what a message means to the calculator.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zifferon {

// From now on the messages the calling thread takes from its queue for window are screened: a posted copy
// of a message the system only ever sends becomes WM_NULL. Our own loop hands each message to
// screenQueued; a modal loop of the system's is screened by a hook, set only while one runs (modalLoop),
// since a message hook costs every message of the thread a trip through it (under Wine, through the
// wineserver: a third of a millisecond a key). False when the screen cannot be set up.
bool screenPostedMessages(HWND window);

// What our message loop calls for each message it took, before translating and dispatching it.
void screenQueued(MSG& message);

// The window procedure's part: a modal loop of the system's (a move or size, a menu) begins (true) or ends
// (false), as WM_ENTERSIZEMOVE, WM_ENTERMENULOOP and their ends say. The hook is set for the outermost.
void modalLoop(bool begins);

// Whether a message with this number (and lParam) is one the system only ever sends to a window, so that
// a copy of it in the queue is another program's invention: WM_GETOBJECT, WM_DESTROY, WM_GETDPISCALEDSIZE.
bool onlyEverSent(UINT message, LPARAM lParam);

// True while the window procedure handles a message sent from this same thread, as the system sends a
// window its own moves and sizes; false for one sent from another thread or process, whose pointers mean
// nothing here unless the system translated them.
bool sentFromThisThread();

// Whether size bytes at address can be read, or written, now, in this process: committed memory, not a
// guard page, all within one region.
bool readable(const void* address, std::size_t size);
bool writable(const void* address, std::size_t size);

}  // namespace zifferon
