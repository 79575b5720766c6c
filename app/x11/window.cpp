// The X11 program: start-up, the one top-level window, the event loop and the close. It carries out the
// engine's effects (bell, repaint mark, clipboard) and turns key and button presses into key codes, pastes
// (selection_reader.h) and literal copies; what the codes do, what a paste reads and what a paint draws
// belong to the engine and the platform-free shell. SIGTERM, SIGINT and
// SIGHUP close it as the window manager's close does; another program destroying the window ends it with 1.
// It answers a launcher's startup notification; of the desktop's resources it reads only Xft.dpi.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell.h"
#include "atspi_bridge.h"
#include "clipboard.h"
#include "keysyms.h"
#include "selection_reader.h"
#include "startup_notice.h"
#include "xft_dpi.h"

namespace zifferon {

namespace {

enum AtomIndex { WM_PROTOCOLS, WM_DELETE_WINDOW, NET_WM_NAME, UTF8_STRING, NET_WM_PID, NET_WM_ICON, NET_WM_STATE,
                 NET_WM_STATE_ABOVE, MOTIF_WM_HINTS, NET_REQUEST_FRAME_EXTENTS, NET_FRAME_EXTENTS,
                 NET_SUPPORTING_WM_CHECK, NET_STARTUP_ID, NET_WM_USER_TIME, NET_STARTUP_INFO_BEGIN,
                 NET_STARTUP_INFO, ATOM_COUNT };
const char* const ATOM_NAMES[ATOM_COUNT] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                                            "_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
                                            "_MOTIF_WM_HINTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS",
                                            "_NET_SUPPORTING_WM_CHECK", "_NET_STARTUP_ID", "_NET_WM_USER_TIME",
                                            "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};

constexpr char TITLE[] = "Zifferon";
constexpr auto FRAME_EXTENTS_WAIT = std::chrono::milliseconds(200);

// _MOTIF_WM_HINTS: the fields given, then the functions and decorations the window manager may offer.
constexpr long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
constexpr long MWM_FUNC_MOVE = 4, MWM_FUNC_MINIMIZE = 8, MWM_FUNC_CLOSE = 32;
constexpr long MWM_DECOR_BORDER = 2, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16, MWM_DECOR_MINIMIZE = 32;

Display* display = nullptr;
Window mainWindow = None;
Atom atoms[ATOM_COUNT];
int scale = 1;
XImage* screenImage = nullptr;  // the window's picture in the screen's pixel format, made once
Canvas canvas;
bool marked = false;
bool running = true;
Time lastInputTime = CurrentTime;  // the clipboard is owned from the press that asked for the copy
bool requestFailed = false;
bool windowDestroyed = false;  // another program destroyed the window: the program ends with 1
std::string startupId;          // the launcher's DESKTOP_STARTUP_ID, "" when it sent none
bool launchEnded = false;       // the launch's remove message has been sent

// A signal writes one byte into the pipe, which the loop polls beside the X connection. A second signal
// while the close is under way (the clipboard hand-off can take a second) ends the program at once, still
// with 0: it was asked to close, twice.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t closing = 0;

void closeOnSignal(int) {
    if (closing) _exit(0);
    closing = 1;
    const int saved = errno;
    const char byte = 0;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // a full pipe already holds a wake-up
    }
    errno = saved;
}

bool catchCloseSignals() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action{};
    action.sa_handler = closeOnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

struct Channel {
    int shift;
    int width;
};
Channel red, green, blue;

Channel channelOf(unsigned long mask) {
    return {std::countr_zero(mask), std::popcount(mask)};
}

unsigned long place(unsigned int component, Channel channel) {
    const unsigned long value = channel.width >= 8 ? static_cast<unsigned long>(component) << (channel.width - 8)
                                                   : component >> (8 - channel.width);
    return value << channel.shift;
}

unsigned long screenPixel(std::uint32_t rgb) {
    return place(rgb >> 16 & 0xFF, red) | place(rgb >> 8 & 0xFF, green) | place(rgb & 0xFF, blue);
}

int ignoreError(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

// A lost connection (the server ended or killed us) ends the program quietly with code 1.
int connectionLost(Display*) { _exit(1); }

int failStart(const char* what) {
    std::fprintf(stderr, "zifferon: %s\n", what);
    return 1;
}

void sendPixels() {
    paintWindow(canvas);
    const int width = FACE_WIDTH * scale;
    for (int y = 0; y < FACE_HEIGHT * scale; ++y) {
        const std::uint32_t* faceRow = &canvas.pixels[static_cast<std::size_t>(y / scale * FACE_WIDTH)];
        char* line = screenImage->data + static_cast<std::ptrdiff_t>(y) * screenImage->bytes_per_line;
        if (screenImage->bits_per_pixel == 32 && screenImage->byte_order == LSBFirst) {
            auto* out = reinterpret_cast<std::uint32_t*>(line);
            for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint32_t>(screenPixel(faceRow[x / scale]));
        } else {
            for (int x = 0; x < width; ++x) XPutPixel(screenImage, x, y, screenPixel(faceRow[x / scale]));
        }
    }
    XPutImage(display, mainWindow, DefaultGC(display, DefaultScreen(display)), screenImage, 0, 0, 0, 0,
              static_cast<unsigned>(width), static_cast<unsigned>(FACE_HEIGHT * scale));
}

void beep() {
    if (!XkbBell(display, mainWindow, 0, None)) XBell(display, 0);
    XFlush(display);
}

void markForPaint() { marked = true; }

void ownCopiedText(const char* text, std::size_t length) { ownClipboard(text, length, lastInputTime); }

// The desktop's dots per inch from Xft.dpi in the server's resources, 96 when there is none.
int desktopDpi() {
    const char* resources = XResourceManagerString(display);
    return resources ? xftDpi(resources) : DEFAULT_DPI;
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

struct FrameExtents {
    long left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

FrameExtents frameUsed;           // the frame the window was centred for
bool managed = false;             // a window manager runs
// Until a second after mapping, frame changes are the window manager settling in, and the window follows.
std::chrono::steady_clock::time_point followFrameUntil;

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
    managed = windowManagerRuns();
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

void setAtomProperty(Atom property, Atom type, const void* data, int count, int format = 32) {
    XChangeProperty(display, mainWindow, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

// Title, class, size, protocols, decorations, stacking and icon: everything the window manager reads at map.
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

    // A launcher's startup id goes on the window before it is mapped, so the window manager can tie the
    // window to the launch; the launch time in it is the user's last action for the focus rules.
    if (!startupId.empty()) {
        setAtomProperty(atoms[NET_STARTUP_ID], atoms[UTF8_STRING], startupId.data(),
                        static_cast<int>(startupId.size()), 8);
        if (const auto time = startupTime(startupId)) {
            const long userTime = static_cast<long>(*time);
            setAtomProperty(atoms[NET_WM_USER_TIME], XA_CARDINAL, &userTime, 1);
        }
    }
}

// Tells the launcher that the launch is over: the remove message, broadcast on the root window in
// 20-byte pieces that a window of its own names as one message.
void endLaunch() {
    launchEnded = true;
    if (startupId.empty()) return;
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes none{};
    const Window sender = XCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
    bool first = true;
    for (const std::string& piece : startupPieces(startupRemoveMessage(startupId))) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = sender;
        message.xclient.message_type = atoms[first ? NET_STARTUP_INFO_BEGIN : NET_STARTUP_INFO];
        message.xclient.format = 8;
        std::memcpy(message.xclient.data.b, piece.data(), STARTUP_PIECE);
        XSendEvent(display, root, False, PropertyChangeMask, &message);
        first = false;
    }
    XDestroyWindow(display, sender);
    XFlush(display);
}

// The 32 x 32 icon as ARGB, its masked pixels transparent. Made once at start-up.
void setIcon() {
    const ShellPicture& icon = picture(PictureId::Icon);
    if (icon.width != 32 || icon.height != 32) return;
    static long data[2 + 32 * 32];
    data[0] = 32;
    data[1] = 32;
    for (std::size_t i = 0; i < 32 * 32; ++i) data[2 + i] = static_cast<long>(icon.pixels[i]);
    setAtomProperty(atoms[NET_WM_ICON], XA_CARDINAL, data, 2 + 32 * 32);
}

// Centres the frame the window manager will draw, as the window's outer rectangle, before the window is
// shown; the position goes into the size hints so that the window manager keeps it.
void placeWindow(int width, int height, const FrameExtents& frame) {
    frameUsed = frame;
    const int screen = DefaultScreen(display);
    const WindowPosition position = centreWindow(static_cast<std::int16_t>(width + frame.left + frame.right),
                                                 static_cast<std::int16_t>(height + frame.top + frame.bottom),
                                                 static_cast<std::int16_t>(DisplayWidth(display, screen)),
                                                 static_cast<std::int16_t>(DisplayHeight(display, screen)));
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize | PPosition | USPosition | PWinGravity;
    size->x = position.x;
    size->y = position.y;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    size->win_gravity = NorthWestGravity;  // (x, y) is the frame's top-left corner
    XSetWMNormalHints(display, mainWindow, size);
    XFree(size);
    if (position.moved) XMoveWindow(display, mainWindow, position.x, position.y);
}

void handleEvent(XEvent& event) {
    if (handleClipboardEvent(event) || handleSelectionReaderEvent(event)) return;
    switch (event.type) {
    case Expose:
        marked = true;
        break;
    case KeyPress: {
        lastInputTime = event.xkey.time;
        char characters[8];
        KeySym keysym = NoSymbol;
        XLookupString(&event.xkey, characters, sizeof characters, &keysym, nullptr);
        // The keysym is what counts, not the text: a dead ^ or ~ types at once (translateKey).
        const unsigned modifiers = ((event.xkey.state & ControlMask) ? KEY_CONTROL : 0u) |
                                   ((event.xkey.state & Mod1Mask) ? KEY_ALT : 0u) |
                                   ((event.xkey.state & ShiftMask) ? KEY_SHIFT : 0u);
        const KeyAction action = translateKey(keyPressOf(keysym, modifiers));
        switch (action.kind) {
        case KeyAction::Kind::Nothing: break;
        case KeyAction::Kind::TypeCode: typeKey(action.code); break;
        case KeyAction::Kind::Paste: requestPaste(PasteSource::Clipboard, event.xkey.time); break;
        case KeyAction::Kind::CopyLiteral: copyLiteral(); break;
        }
        break;
    }
    case ButtonPress:
        // Left and right work keys alike, the middle button pastes PRIMARY as in other X programs, and the
        // wheel (4 to 7) does nothing.
        if (event.xbutton.button == Button2) requestPaste(PasteSource::Primary, event.xbutton.time);
        if (event.xbutton.button != Button1 && event.xbutton.button != Button3) break;
        lastInputTime = event.xbutton.time;
        pressAt(faceCoordinate(event.xbutton.x, scale), faceCoordinate(event.xbutton.y, scale));
        break;
    case PropertyNotify:
        // A window manager's answer before mapping is an estimate; if the frame it then draws differs, the
        // window is centred once more for that frame. Later changes (the user's) are left alone.
        if (event.xproperty.atom == atoms[NET_FRAME_EXTENTS] && std::chrono::steady_clock::now() < followFrameUntil) {
            const FrameExtents frame = readFrameExtents();
            if (!(frame == frameUsed)) placeWindow(FACE_WIDTH * scale, FACE_HEIGHT * scale, frame);
        }
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    case FocusIn:
    case FocusOut:
        atspiFocusChanged(event.xfocus);
        break;
    case MapNotify:
        if (event.xmap.window == mainWindow && !launchEnded) endLaunch();
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == mainWindow) {
            windowDestroyed = true;
            running = false;
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == atoms[WM_PROTOCOLS] &&
            static_cast<Atom>(event.xclient.data.l[0]) == atoms[WM_DELETE_WINDOW]) {
            running = false;
        }
        break;
    default:
        break;
    }
}

// Connection, window, pictures and placement, up to the map; 0 when the window is up, else the exit code.
int startUp() {
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(connectionLost);
    if (!catchCloseSignals()) return failStart("cannot catch the close signals");
    // Read once and taken out of the environment, so that nothing started later claims the same launch.
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) startupId = id;
    unsetenv("DESKTOP_STARTUP_ID");
    display = XOpenDisplay(nullptr);
    if (!display) {
        char message[300];
        std::snprintf(message, sizeof message, "cannot open display \"%s\"", XDisplayName(nullptr));
        return failStart(message);
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    if (visual->c_class != TrueColor) return failStart("the screen is not TrueColor, which the face needs");
    red = channelOf(visual->red_mask);
    green = channelOf(visual->green_mask);
    blue = channelOf(visual->blue_mask);
    XInternAtoms(display, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atoms);

    scale = faceScale(desktopDpi(), FACE_WIDTH, FACE_HEIGHT, DisplayWidth(display, screen),
                      DisplayHeight(display, screen));
    const int width = FACE_WIDTH * scale, height = FACE_HEIGHT * scale;

    if (const char* reason = startShell(BackendEffects{.beep = beep, .repaint = markForPaint,
                                                       .putOnClipboard = ownCopiedText})) {
        return failStart(reason);
    }
    if (const char* reason = loadPictures()) return failStart(reason);
    // Created hidden at (0, 0). Its background is the face's panel colour: every paint covers the face, and
    // the server fills what a forced larger size adds.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = screenPixel(PANEL_COLOUR);
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | PropertyChangeMask | StructureNotifyMask;
    mainWindow = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, DefaultDepth(display, screen), InputOutput, visual,
                               CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // The picture in the server's own layout for this depth (16, 24 or 32 bits a pixel), made once.
    screenImage = XCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (screenImage) {
        screenImage->data = static_cast<char*>(
            std::calloc(static_cast<std::size_t>(screenImage->bytes_per_line), static_cast<std::size_t>(height)));
    }
    XSync(display, False);
    if (requestFailed || mainWindow == None) return failStart("cannot create the window");
    if (!screenImage || !screenImage->data) return failStart("cannot make the window's picture");

    describeWindow(width, height);
    setIcon();
    initClipboard(display, mainWindow);
    initSelectionReader(display, mainWindow);
    placeWindow(width, height, frameExtents());
    XMapWindow(display, mainWindow);
    if (managed) followFrameUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    return 0;
}

// Everything already queued is handled before one paint, so a burst of keys costs one picture. Between
// bursts the loop sleeps on the X connection and on the signal pipe, and a paste waiting for its answer
// bounds the sleep, so that its second can run out.
void runLoop() {
    while (running && !closing) {
        while (running && !closing && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            handleEvent(event);
        }
        if (!running) break;
        if (marked) {
            marked = false;
            sendPixels();
            startAtspiBridge(display, mainWindow, scale);
            atspiAfterPaint();
        }
        XFlush(display);
        if (XQLength(display) > 0) continue;
        pollfd ready[3] = {{ConnectionNumber(display), POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {-1, 0, 0}};
        const bool busWaiting = serviceAtspiBridge(ready[2]);
        if (marked || XQLength(display) > 0) continue;  // a key pressed by name, or a reply read from X
        poll(ready, 3, busWaiting ? 0 : pasteWaitMilliseconds());
        checkPasteDeadline();
    }
}

// The normal close hands the copied text to a clipboard manager first and ends with 0; a destroyed window
// has lost the clipboard with it and ends with 1 and the reason.
int closeDown() {
    closing = 1;
    if (windowDestroyed) {
        std::fprintf(stderr, "zifferon: another program destroyed the window\n");
        return 1;
    }
    stopAtspiBridge();
    handOverToClipboardManager();
    XDestroyImage(screenImage);
    XDestroyWindow(display, mainWindow);
    XCloseDisplay(display);
    return 0;
}

int run() {
    if (const int failed = startUp()) return failed;
    runLoop();
    return closeDown();
}

}  // namespace

}  // namespace zifferon

// The command line is ignored.
int main() { return zifferon::run(); }
