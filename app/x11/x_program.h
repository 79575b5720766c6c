// What the X11 program's parts share: the connection, the one window, the atoms they name, the face scale and
// the paint mark. Set up by the start-up (window.cpp) and read by the rest; nothing here does anything.
#pragma once

#include <X11/Xlib.h>

namespace zifferon {

enum AtomIndex {
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    NET_WM_NAME,
    UTF8_STRING,
    NET_WM_PID,
    NET_WM_ICON,
    NET_WM_STATE,
    NET_WM_STATE_ABOVE,
    MOTIF_WM_HINTS,
    NET_REQUEST_FRAME_EXTENTS,
    NET_FRAME_EXTENTS,
    NET_SUPPORTING_WM_CHECK,
    NET_STARTUP_ID,
    NET_WM_USER_TIME,
    NET_STARTUP_INFO_BEGIN,
    NET_STARTUP_INFO,
    NET_WORKAREA,
    NET_CURRENT_DESKTOP,
    ATOM_COUNT
};

extern Display* display;
extern Window mainWindow;
extern Atom atoms[ATOM_COUNT];
extern int scale;         // window pixels per face pixel
extern bool paintMarked;  // the display changed: paint once the queued input is handled

}  // namespace zifferon
