#include "window_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "launch_notice.h"
#include "shell.h"
#include "x_program.h"

namespace zifferon {

namespace {

constexpr char TITLE[] = "Zifferon";
constexpr auto FRAME_EXTENTS_WAIT = std::chrono::milliseconds(200);

// _MOTIF_WM_HINTS: the fields given, then the functions and decorations the window manager may offer.
constexpr long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
constexpr long MWM_FUNC_MOVE = 4, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_CLOSE = 32;
constexpr long MWM_DECOR_BORDER = 2, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16, MWM_DECOR_MINIMIZE = 32;

struct FrameExtents {
    long left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

FrameExtents frameUsed;  // the frame the window was centred for
bool managed = false;    // a window manager runs
std::chrono::steady_clock::time_point followFrameUntil;

void setAtomProperty(Atom property, Atom type, const void* data, int count, int format = 32) {
    XChangeProperty(display, mainWindow, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

// The icon as ARGB at 16, 32 and 48 pixels, and at 64 for a face drawn twice as large or more, each size
// its width, its height and its pixels; the masked pixels are transparent.
void setIcon() {
    static long data[(2 + 16 * 16) + (2 + 32 * 32) + (2 + 48 * 48) + (2 + 64 * 64)];
    int count = 0;
    for (const int size : WINDOW_ICON_SIZES) {
        if (size == 64 && scale < 2) continue;
        const ShellPicture& icon = iconPicture(size);
        if (icon.width != size || icon.height != size) continue;
        data[count++] = size;
        data[count++] = size;
        for (int i = 0; i < size * size; ++i) data[count++] = static_cast<long>(icon.pixels[i]);
    }
    if (count > 0) setAtomProperty(atoms[NET_WM_ICON], XA_CARDINAL, data, count);
}

bool windowManagerRuns() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Window root = DefaultRootWindow(display);
    const bool found = XGetWindowProperty(display, root, atoms[NET_SUPPORTING_WM_CHECK], 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

FrameExtents readFrameExtents() {
    FrameExtents frame;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, mainWindow, atoms[NET_FRAME_EXTENTS], 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        frame = {values[0], values[1], values[2], values[3]};
    }
    if (data) XFree(data);
    return frame;
}

// Asks the window manager what frame it will put around the window and waits for the answer for at most
// 200 ms; without a window manager, or without an answer, there is no frame.
FrameExtents frameExtents() {
    FrameExtents frame;
    if (!managed) return frame;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = mainWindow;
    request.xclient.message_type = atoms[NET_REQUEST_FRAME_EXTENTS];
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &request);
    XFlush(display);

    // The deadline is checked before every event, so a stream of other property changes cannot hold it.
    const auto deadline = std::chrono::steady_clock::now() + FRAME_EXTENTS_WAIT;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) return frame;
        XEvent event;
        if (XCheckTypedWindowEvent(display, mainWindow, PropertyNotify, &event)) {
            if (event.xproperty.atom != atoms[NET_FRAME_EXTENTS]) continue;
            return readFrameExtents();
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

// A root window property of 32-bit items, at most count of them; how many were read.
int readRootCardinals(Atom property, long* values, int count) {
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    int read = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, count, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32) {
        read = static_cast<int>(std::min<unsigned long>(items, static_cast<unsigned long>(count)));
        for (int i = 0; i < read; ++i) values[i] = reinterpret_cast<const long*>(data)[i];
    }
    if (data) XFree(data);
    return read;
}

// Monitors as RandR 1.5 lists them, with the primary one's index, or none when the server lacks RandR 1.5.
int randrMonitors(ScreenArea* areas, int capacity, int& primary) {
    int eventBase, errorBase, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105) {
        return 0;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors) return 0;
    count = std::min(count, capacity);
    for (int i = 0; i < count; ++i) {
        areas[i] = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        if (monitors[i].primary) primary = i;
    }
    XRRFreeMonitors(monitors);
    return count;
}

// Xinerama's heads, in the server's order, or none when it is not active.
int xineramaHeads(ScreenArea* areas, int capacity) {
    int eventBase, errorBase, count = 0;
    if (!XineramaQueryExtension(display, &eventBase, &errorBase) || !XineramaIsActive(display)) return 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
    if (!heads) return 0;
    count = std::min(count, capacity);
    for (int i = 0; i < count; ++i) areas[i] = {heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height};
    XFree(heads);
    return count;
}

ScreenArea placement;  // where the window is centred

// Centres the frame the window manager will draw, as the window's outer rectangle; the position goes into the
// size hints as the program's choice, which the window manager may follow or better.
void placeWindow(int width, int height, const FrameExtents& frame) {
    frameUsed = frame;
    const WindowPosition position = centreWindowIn(static_cast<std::int16_t>(width + frame.left + frame.right),
                                                   static_cast<std::int16_t>(height + frame.top + frame.bottom),
                                                   placement);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize | PPosition | PWinGravity;
    size->x = position.x;
    size->y = position.y;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    size->win_gravity = NorthWestGravity;  // (x, y) is the frame's top-left corner
    XSetWMNormalHints(display, mainWindow, size);
    XFree(size);
    if (position.moved) XMoveWindow(display, mainWindow, position.x, position.y);
}

}  // namespace

void describeWindow(int width, int height) {
    XTextProperty title;
    char* titleText = const_cast<char*>(TITLE);
    XStringListToTextProperty(&titleText, 1, &title);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* names = XAllocClassHint();
    names->res_name = const_cast<char*>("zifferon");
    names->res_class = const_cast<char*>(TITLE);
    XSetWMProperties(display, mainWindow, &title, &title, nullptr, 0, size, hints, names);
    XFree(names);
    XFree(hints);
    XFree(size);
    XFree(title.value);

    setAtomProperty(atoms[NET_WM_NAME], atoms[UTF8_STRING], TITLE, static_cast<int>(std::strlen(TITLE)), 8);
    const long pid = getpid();
    setAtomProperty(atoms[NET_WM_PID], XA_CARDINAL, &pid, 1);
    XSetWMProtocols(display, mainWindow, &atoms[WM_DELETE_WINDOW], 1);
    // No resize and no maximise; input mode and status are left at 0.
    const long motif[5] = {MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS,
                           MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE,
                           MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE, 0, 0};
    setAtomProperty(atoms[MOTIF_WM_HINTS], atoms[MOTIF_WM_HINTS], motif, 5);
    setAtomProperty(atoms[NET_WM_STATE], XA_ATOM, &atoms[NET_WM_STATE_ABOVE], 1);
    describeLaunch();
    setIcon();
}

ScreenArea readPlacementArea() {
    constexpr int MOST_MONITORS = 16;
    ScreenArea monitors[MOST_MONITORS], heads[MOST_MONITORS];
    MonitorLayout layout;
    const int screen = DefaultScreen(display);
    layout.screenWidth = DisplayWidth(display, screen);
    layout.screenHeight = DisplayHeight(display, screen);
    const int monitorCount = randrMonitors(monitors, MOST_MONITORS, layout.primary);
    layout.monitors = std::span(monitors, static_cast<std::size_t>(monitorCount));
    // Xinerama is asked only when RandR has no monitors to give.
    if (monitorCount == 0) {
        layout.heads = std::span(heads, static_cast<std::size_t>(xineramaHeads(heads, MOST_MONITORS)));
    }
    // _NET_WORKAREA holds one rectangle for each desktop; the current desktop's counts. Only a running window
    // manager keeps it true (one that has gone may have left its last one behind).
    managed = windowManagerRuns();
    if (!managed) {
        placement = placementArea(layout);
        return placement;
    }
    long desktop = 0;
    readRootCardinals(atoms[NET_CURRENT_DESKTOP], &desktop, 1);
    constexpr int MOST_DESKTOPS = 64;
    long work[4 * MOST_DESKTOPS];
    const int items = readRootCardinals(atoms[NET_WORKAREA], work, 4 * MOST_DESKTOPS);
    ScreenArea workArea;
    if (desktop < 0 || 4 * desktop + 4 > items) desktop = 0;
    if (items >= 4 * desktop + 4) {
        const long* w = work + 4 * desktop;
        workArea = {static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3])};
        layout.workArea = &workArea;
    }
    placement = placementArea(layout);
    return placement;
}

void placeWindowForItsFrame(int width, int height) { placeWindow(width, height, frameExtents()); }

void followFrameWhileSettling() {
    if (managed) followFrameUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

void frameExtentsChanged() {
    // A window manager's answer before mapping is an estimate; if the frame it then draws differs, the window
    // is centred once more for that frame. Later changes (the user's) are left alone.
    if (std::chrono::steady_clock::now() >= followFrameUntil) return;
    const FrameExtents frame = readFrameExtents();
    if (!(frame == frameUsed)) placeWindow(FACE_WIDTH * scale, FACE_HEIGHT * scale, frame);
}

}  // namespace zifferon
