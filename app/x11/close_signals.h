// How the X11 program is asked to close from outside and how long its close may take. SIGTERM, SIGINT and
// SIGHUP close it as the window manager's close does: the handler only notes the request and wakes the loop
// through a pipe it polls. The close itself is bounded by an alarm that ends the program with 0, so that no
// clipboard manager or flood of events can hold it. It does not close anything itself.
#pragma once

namespace zifferon {

// Installs the handlers and makes the wake pipe; false when it cannot.
bool catchCloseSignals();

// A close signal has come.
bool closeRequested();

// The pipe's end the loop polls beside the X connection: readable once a close signal has come.
int closeWakeFd();

// From now on the program ends with 0 at the latest after milliseconds (replacing an earlier bound).
void boundTheClose(long milliseconds);

}  // namespace zifferon
