// What the X11 window tells the window manager and where it goes: title, class, fixed size, close protocol,
// decorations, stacking above others and icon, all set before the map; the frame the window manager will
// draw (asked for, and followed while it settles in) and the centring of that frame on the primary monitor,
// within the window manager's work area. It does not create or map the window.
#pragma once

#include <X11/Xlib.h>

#include "shell.h"

namespace zifferon {

// Title, class, size, protocols, decorations, stacking and icon: everything the window manager reads at map.
void describeWindow(int width, int height);

// Sends ahead what askForPlacement needs to know before it asks anything: whether the server has RandR and
// Xinerama. Their answers come with the next round trip's.
void askAheadForPlacement();

// Asks, once the atoms are known and all at once, what the placement needs: RandR's version and monitors (the
// monitors request fails on a server older than 1.5, which the version then says), Xinerama's heads, whether
// a window manager runs, and its current desktop and work areas, which count only when it does. Nothing is waited for:
// the answers travel while the program does work of its own.
void askForPlacement();

// Where the window is to be centred, from those answers: the primary monitor (RandR 1.5's, else Xinerama's
// first head, else the whole screen), within the current desktop's _NET_WORKAREA where
// there is one. Read once, before the scale is chosen, which must fit it.
ScreenArea readPlacementArea();

// Finds out whether a window manager runs and what frame it will draw, waiting for its answer at most 200 ms,
// and centres that frame in the placement area, before the map.
void placeWindowForItsFrame(int width, int height);

// After the map: for a second, frame changes are the window manager settling in, and the window follows them.
void followFrameWhileSettling();

// PropertyNotify of the window's frame extents: noted while the window manager settles the window in.
void frameExtentsChanged();

// Reads a frame noted as changed and centres the window again for a frame it did not expect; called once
// the window's first picture has gone out, so that the first paint waits for no answer.
void settleFrame();

}  // namespace zifferon
