// The screen-reader bridge: the shell's accessible model published on the AT-SPI2 accessibility bus, so that
// Orca reads the display and every key and a client can press a key by name. It starts once, after the first
// paint, and only when NO_AT_BRIDGE is unset and a bus is announced (AT_SPI_BUS_ADDRESS, the root window's
// AT_SPI_BUS, or the session bus's org.a11y.Bus); only then is libdbus loaded. Everything it does on the bus
// is asynchronous and bounded, and a bus that goes away or misbehaves only ends the bridge, never the
// calculator. It does not draw, and it decides nothing about keys or texts: that is the shell's model.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

namespace zifferon {

// After the first paint; later calls do nothing.
void startAtspiBridge(Display* display, Window window, int scale);
// The window's FocusIn and FocusOut, which the bridge selects when it starts.
void atspiFocusChanged(const XFocusChangeEvent& event);
// After every paint: announces the display when what it says has changed since the last announcement.
void atspiAfterPaint();
// Before every poll: reads, writes and dispatches what is waiting (a press by name happens here). bus is the
// descriptor to poll (fd -1 when there is none); true when more is waiting, so the poll must not sleep.
bool serviceAtspiBridge(pollfd& bus);
// Leaves the bus at the close.
void stopAtspiBridge();

}  // namespace zifferon
