#include "window_hints.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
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
bool frameChanged = false;  // the frame extents changed while the window settled in, and are to be read

void setAtomProperty(Atom property, Atom type, const void* data, int count, int format = 32) {
    XChangeProperty(display, mainWindow, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

// The icon as ARGB at 16, 32 and 48 pixels, and at 64 for a face drawn twice as large or more, each size
// its width, its height and its pixels; the masked pixels are transparent. It goes in pieces, the first
// replacing the property and the others appending to it, so that no copy of the whole is kept, and the
// decoded icons are freed once it has gone.
void setIcon() {
    std::array<long, 512> piece;
    std::size_t filled = 0;
    bool first = true;
    const auto send = [&] {
        XChangeProperty(display, mainWindow, atoms[NET_WM_ICON], XA_CARDINAL, 32,
                        first ? PropModeReplace : PropModeAppend, reinterpret_cast<const unsigned char*>(piece.data()),
                        static_cast<int>(filled));
        first = false;
        filled = 0;
    };
    const auto put = [&](long item) {
        piece[filled++] = item;
        if (filled == piece.size()) send();
    };
    for (const int size : WINDOW_ICON_SIZES) {
        if (size == 64 && scale < 2) continue;
        const ShellPicture& icon = iconPicture(size);
        if (icon.width != size || icon.height != size) continue;
        put(size);
        put(size);
        for (int i = 0; i < size * size; ++i) put(static_cast<long>(icon.pixels[i]));
    }
    if (filled > 0) send();
    releaseIconPictures();
#ifdef __GLIBC__
    malloc_trim(0);  // the freed icons' pages go back to the system, not only to the heap
#endif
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
        // CARDINALs, whatever the long they come in says of the bits above 32.
        const auto* values = reinterpret_cast<const long*>(data);
        const auto cardinal = [&](int i) { return static_cast<long>(static_cast<std::uint32_t>(values[i])); };
        frame = {cardinal(0), cardinal(1), cardinal(2), cardinal(3)};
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
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(display);

    // The deadline is checked before every event, so a stream of other property changes cannot hold it.
    const auto deadline = std::chrono::steady_clock::now() + FRAME_EXTENTS_WAIT;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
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

// The 32-bit items of a property as the server gave them, at most count of them, when it has the type and
// format asked for; how many were read. Frees the reply.
int itemsOf(xcb_get_property_reply_t* reply, xcb_atom_t type, std::uint32_t* values, int count) {
    int read = 0;
    if (reply && reply->type == type && reply->format == 32) {
        read = std::min(xcb_get_property_value_length(reply) / 4, count);
        std::memcpy(values, xcb_get_property_value(reply), static_cast<std::size_t>(read) * 4);
    }
    std::free(reply);
    return read;
}

// A CARDINAL as the server sent it; a window manager that gives a negative corner means one.
int signedItem(std::uint32_t item) { return static_cast<std::int32_t>(item); }

xcb_get_property_cookie_t askRootProperty(xcb_connection_t* connection, Atom property, xcb_atom_t type,
                                          std::uint32_t count) {
    return xcb_get_property(connection, 0, static_cast<xcb_window_t>(DefaultRootWindow(display)),
                            static_cast<xcb_atom_t>(property), type, 0, count);
}

ScreenArea placement;  // where the window is centred

// What askForPlacement asked; readPlacementArea reads the answers.
struct PlacementQuestions {
    static constexpr int MOST_DESKTOPS = 64;
    bool randr = false;     // the server has RandR, so its version and monitors were asked
    bool xinerama = false;  // the server has Xinerama, so whether it is active and its heads were asked
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
    xcb_xinerama_is_active_cookie_t active{};
    xcb_xinerama_query_screens_cookie_t heads{};
    xcb_get_property_cookie_t check{}, desktop{}, work{};
};
PlacementQuestions placementAsked;

// Xinerama's heads, in the server's order, or none when it is not active. Its answers are always collected,
// and used only when RandR had no monitors to give.
int xineramaHeads(xcb_connection_t* connection, const PlacementQuestions& asked, ScreenArea* areas, int capacity) {
    if (!asked.xinerama) return 0;
    xcb_xinerama_is_active_reply_t* active = xcb_xinerama_is_active_reply(connection, asked.active, nullptr);
    xcb_xinerama_query_screens_reply_t* heads = xcb_xinerama_query_screens_reply(connection, asked.heads, nullptr);
    int count = 0;
    if (active && active->state && heads) {
        const xcb_xinerama_screen_info_t* head = xcb_xinerama_query_screens_screen_info(heads);
        count = std::min(xcb_xinerama_query_screens_screen_info_length(heads), capacity);
        for (int i = 0; i < count; ++i) areas[i] = {head[i].x_org, head[i].y_org, head[i].width, head[i].height};
    }
    std::free(active);
    std::free(heads);
    return count;
}

// Centres the frame the window manager will draw, as the window's outer rectangle; the position goes into the
// size hints as the program's choice, which the window manager may follow or better.
void placeWindow(int width, int height, const FrameExtents& frame) {
    frameUsed = frame;
    // Each extent is a CARDINAL of up to 4,294,967,295: the sums are made in 64 bits, and a frame that makes
    // the window wider than 16 bits cannot fit any area, so the window is not moved.
    const auto outer = [](int size, long before, long after) {
        return static_cast<std::int16_t>(std::min<std::int64_t>(std::int64_t{size} + before + after, INT16_MAX));
    };
    const WindowPosition position =
        centreWindowIn(outer(width, frame.left, frame.right), outer(height, frame.top, frame.bottom), placement);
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

void askAheadForPlacement() {
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    xcb_prefetch_extension_data(connection, &xcb_xinerama_id);
}

void askForPlacement() {
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    placementAsked.randr = randr && randr->present;
    if (placementAsked.randr) {
        placementAsked.version = xcb_randr_query_version(connection, 1, 5);
        placementAsked.monitors =
            xcb_randr_get_monitors(connection, static_cast<xcb_window_t>(DefaultRootWindow(display)), 1);
    }
    const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(connection, &xcb_xinerama_id);
    placementAsked.xinerama = xinerama && xinerama->present;
    if (placementAsked.xinerama) {
        placementAsked.active = xcb_xinerama_is_active(connection);
        placementAsked.heads = xcb_xinerama_query_screens(connection);
    }
    placementAsked.check = askRootProperty(connection, atoms[NET_SUPPORTING_WM_CHECK], XCB_ATOM_WINDOW, 1);
    placementAsked.desktop = askRootProperty(connection, atoms[NET_CURRENT_DESKTOP], XCB_ATOM_CARDINAL, 1);
    placementAsked.work =
        askRootProperty(connection, atoms[NET_WORKAREA], XCB_ATOM_CARDINAL, 4 * PlacementQuestions::MOST_DESKTOPS);
    xcb_flush(connection);
}

ScreenArea readPlacementArea() {
    constexpr int MOST_MONITORS = 16;
    constexpr int MOST_DESKTOPS = PlacementQuestions::MOST_DESKTOPS;
    xcb_connection_t* connection = XGetXCBConnection(display);
    const PlacementQuestions& asked = placementAsked;
    ScreenArea monitors[MOST_MONITORS], heads[MOST_MONITORS];
    MonitorLayout layout;
    const int screen = DefaultScreen(display);
    layout.screenWidth = DisplayWidth(display, screen);
    layout.screenHeight = DisplayHeight(display, screen);
    int monitorCount = 0;
    if (asked.randr) {
        xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(connection, asked.version, nullptr);
        xcb_generic_error_t* error = nullptr;
        xcb_randr_get_monitors_reply_t* listed = xcb_randr_get_monitors_reply(connection, asked.monitors, &error);
        // Compared part by part: the server's two 32-bit numbers in one sum could wrap.
        const bool monitorsKnown =
            version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
        if (monitorsKnown && listed) {
            for (auto monitor = xcb_randr_get_monitors_monitors_iterator(listed);
                 monitor.rem > 0 && monitorCount < MOST_MONITORS; xcb_randr_monitor_info_next(&monitor)) {
                monitors[monitorCount] = {monitor.data->x, monitor.data->y, monitor.data->width, monitor.data->height};
                if (monitor.data->primary) layout.primary = monitorCount;
                ++monitorCount;
            }
        }
        std::free(version);
        std::free(listed);
        std::free(error);
    }
    std::uint32_t checkWindow = 0, desktop = 0;
    std::uint32_t work[4 * MOST_DESKTOPS];
    // _NET_WORKAREA holds one rectangle for each desktop; the current desktop's counts. Only a running window
    // manager keeps it true (one that has gone may have left its last one behind).
    managed = itemsOf(xcb_get_property_reply(connection, asked.check, nullptr), XCB_ATOM_WINDOW, &checkWindow, 1) == 1;
    itemsOf(xcb_get_property_reply(connection, asked.desktop, nullptr), XCB_ATOM_CARDINAL, &desktop, 1);
    const int items =
        itemsOf(xcb_get_property_reply(connection, asked.work, nullptr), XCB_ATOM_CARDINAL, work, 4 * MOST_DESKTOPS);

    const int headCount = xineramaHeads(connection, asked, heads, MOST_MONITORS);
    layout.monitors = std::span(monitors, static_cast<std::size_t>(monitorCount));
    if (monitorCount == 0) layout.heads = std::span(heads, static_cast<std::size_t>(headCount));
    ScreenArea workArea;
    if (managed) {
        // A desktop the work areas do not cover counts as the first.
        const long current = static_cast<std::int32_t>(desktop);
        const long at = current < 0 || 4 * current + 4 > items ? 0 : current;
        if (items >= 4 * at + 4) {
            const std::uint32_t* w = work + 4 * at;
            workArea = {signedItem(w[0]), signedItem(w[1]), signedItem(w[2]), signedItem(w[3])};
            layout.workArea = &workArea;
        }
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
    if (std::chrono::steady_clock::now() < followFrameUntil) frameChanged = true;
}

void settleFrame() {
    if (!frameChanged) return;
    frameChanged = false;
    const FrameExtents frame = readFrameExtents();
    if (frame == frameUsed) return;
    placeWindow(FACE_WIDTH * scale, FACE_HEIGHT * scale, frame);
    XFlush(display);
}

}  // namespace zifferon
