// The X11 half of startup notification: the launcher's DESKTOP_STARTUP_ID taken out of the environment, the
// window's _NET_STARTUP_ID and launch time set before the map, and the remove message that ends the launch
// sent once: when the window is mapped, after the picture of that turn of the loop has gone out, or on the
// way out of a start that failed or was closed. The texts themselves are startup_notice.h's.
#pragma once

namespace zifferon {

// Reads and unsets DESKTOP_STARTUP_ID, so that nothing started later claims the same launch.
void takeLaunchId();

// The window's startup properties, before it is mapped.
void describeLaunch();

// Tells the launcher the launch is over; only the first call sends anything. thenExit: the program ends next,
// so the message is waited for with a round trip (a busy server does not always read what a client sent just
// before it went); otherwise it is only flushed, and the window's first key waits for nothing.
void endLaunch(bool thenExit);

}  // namespace zifferon
