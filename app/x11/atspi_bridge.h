// The screen-reader bridge: the shell's accessible model published on the AT-SPI2 accessibility bus, so that
// Orca reads the display and every key, hears the keys typed (its own commands among them) and is told what
// each key did, and a client can press a key by name. It starts once, after the first paint, and only when
// NO_AT_BRIDGE is unset and a bus is named (AT_SPI_BUS_ADDRESS, or a session bus); only then is libdbus
// loaded. It joins the accessibility bus only while accessibility is wanted: AT_SPI_BUS_ADDRESS asks for it,
// else the session bus's org.a11y.Status says so, and the bridge follows it on and off. Everything it does
// on a bus is asynchronous and bounded: a connection is made on a thread of its own, a bus that stops reading
// only stops the bridge reading until it drains, and a bus or registry that goes away is joined again when
// it is back. It does not draw, and it decides nothing about keys or texts: that is the shell's model.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

namespace zifferon {

// After the first paint; later calls do nothing.
void startAtspiBridge(Display* display, Window window, int scale);
// The window's FocusIn and FocusOut, which the bridge selects when it starts.
void atspiFocusChanged(const XFocusChangeEvent& event);
// The window mapped (true) or unmapped, as when it is minimised (false).
void atspiWindowShown(bool shown);

// Input as it comes, in order: KeyPress, KeyRelease and ButtonPress. While a screen reader listens to keys,
// each key goes to it first, and the bridge holds the key, and any input behind it, until the answer: true
// when it took the event, which it later hands to handle, or drops when the screen reader used the key.
// handle may also be called at once, when too much is held. False: handle the event now, as if there were
// no bridge.
bool atspiTakeInput(const XEvent& event, void (*handle)(XEvent&));
// Hands what is held to handle, in order, as far as it is answered (or its wait is over).
void atspiReleaseInput(void (*handle)(XEvent&));
// After the input is handled and its paint flushed: tells the screen reader what the input did.
void atspiAnnounce();

inline constexpr int ATSPI_POLL_COUNT = 3;
// Before every poll: reads, writes and dispatches what is waiting (a press by name happens here). fds gets
// the descriptors to poll (fd -1 where there is none); returns the longest the poll may sleep, in
// milliseconds, -1 for no limit.
int serviceAtspiBridge(pollfd* fds);
// After that poll: what it found on those descriptors, so that the next turn reads and writes the sockets
// without looking at them again. A turn that did not follow a poll looks for itself.
void atspiPolled(const pollfd* fds);
// Leaves the buses at the close.
void stopAtspiBridge();

}  // namespace zifferon
