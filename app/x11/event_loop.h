// The X11 program's loop: everything already queued is handled before one paint, so a burst of keys costs
// one picture; key and button presses become the shell's keys, pastes and copies; the window manager's
// close and a destroyed window end the loop. Between bursts it sleeps on the X connection and the close
// signals' pipe, for no longer than a waiting paste may still wait.
#pragma once

namespace zifferon {

// Runs until the window is closed or destroyed, or a close signal comes; whether another program destroyed
// the window.
bool runLoop();

// The time of the press that asked for the last copy, for owning the clipboard from it.
unsigned long lastInputTime();

}  // namespace zifferon
