// How the X11 program is asked to close from outside and how long its close may take. SIGTERM, SIGINT and
// SIGHUP close it as the window manager's close does: the handler notes the first request, wakes the loop
// through a pipe it polls and starts the close's bound, an alarm that ends the program with 0, so that no
// clipboard manager, flood of events or frozen server can hold a close, even one asked for during start-up.
// Later signals are part of the close under way. It does not close anything itself.
#pragma once

namespace zifferon {

// Installs the handlers and the alarm, each close request bounded by boundMilliseconds, and makes the wake
// pipe; false when it cannot. A close signal ignored by whoever started the program (nohup) stays ignored,
// and the close signals and the alarm are unblocked whatever mask the program inherited.
bool catchCloseSignals(long boundMilliseconds);

// A close signal has come.
bool closeRequested();

// The pipe's end the loop polls beside the X connection: readable once a close signal has come.
int closeWakeFd();

// From now on the program ends with 0 at the latest after milliseconds; a bound already running that ends
// sooner stays. Close signals from now on are part of this close.
void boundTheClose(long milliseconds);

}  // namespace zifferon
