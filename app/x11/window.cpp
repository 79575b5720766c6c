// The X11 program: start-up up to the mapped window, the loop (event_loop.h) and the close. It carries out the
// shell's effects (bell, paint mark, clipboard); what keys do, what a paste reads and what a paint draws are
// the shell's. SIGTERM, SIGINT and SIGHUP close it as the window manager's close does, also during start-up;
// another program destroying the window ends it with 1, as a lost connection does. It answers a launcher's
// startup notification on every way out once the display is open; of the desktop's resources it reads only
// Xft.dpi. Of its command line only --help and --version mean anything; they print and exit without a display.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <span>

#include "atspi_bridge.h"
#include "clipboard.h"
#include "close_signals.h"
#include "event_loop.h"
#include "launch_notice.h"
#include "screen_image.h"
#include "selection_reader.h"
#include "shell.h"
#include "window_hints.h"
#include "x_program.h"
#include "xft_dpi.h"

namespace zifferon {

Display* display = nullptr;
Window mainWindow = None;
Atom atoms[ATOM_COUNT];
int scale = 1;
bool paintMarked = false;

namespace {

const char* const ATOM_NAMES[ATOM_COUNT] = {"WM_PROTOCOLS",
                                            "WM_DELETE_WINDOW",
                                            "_NET_WM_NAME",
                                            "UTF8_STRING",
                                            "_NET_WM_PID",
                                            "_NET_WM_ICON",
                                            "_NET_WM_STATE",
                                            "_NET_WM_STATE_ABOVE",
                                            "_MOTIF_WM_HINTS",
                                            "_NET_REQUEST_FRAME_EXTENTS",
                                            "_NET_FRAME_EXTENTS",
                                            "_NET_SUPPORTING_WM_CHECK",
                                            "_NET_STARTUP_ID",
                                            "_NET_WM_USER_TIME",
                                            "_NET_STARTUP_INFO_BEGIN",
                                            "_NET_STARTUP_INFO",
                                            "_NET_WORKAREA",
                                            "_NET_CURRENT_DESKTOP"};

const char* const WM_LOCALE_NAME = "WM_LOCALE_NAME";  // XSetWMProperties interns it

// How long past the clipboard hand-off's own limit the close may go on when a flood holds it inside Xlib.
constexpr long CLOSE_GRACE_MS = 200;

bool requestFailed = false;
bool xkbBell = false;  // the bell rings through XKB, else through the core protocol

int ignoreError(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

// A lost connection (the server ended or killed us) ends the program with code 1; nothing can be sent any
// more, not even the end of a launch.
int connectionLost(Display*) {
    std::fputs("zifferon: lost the connection to the X display\n", stderr);
    _exit(1);
}

int failStart(const char* what) {
    std::fprintf(stderr, "zifferon: %s\n", what);
    if (display) endLaunch(true);
    return 1;
}

// XkbBell without XKB rings the core bell itself before it says so, so the choice is made once.
void beep() {
    if (xkbBell) {
        XkbBell(display, mainWindow, 0, None);
    } else {
        XBell(display, 0);
    }
    XFlush(display);
}

void markForPaint() { paintMarked = true; }

void ownCopiedText(const char* text, std::size_t length) { ownClipboard(text, length, lastInputTime()); }

// The atoms of every part in one request: the parts' own XInternAtoms then find theirs in Xlib's cache, as
// XSetWMProperties finds WM_LOCALE_NAME. A part that does not fit asks for its own later.
void internAtoms() {
    std::array<const char*, 64> names{};
    std::copy(std::begin(ATOM_NAMES), std::end(ATOM_NAMES), names.begin());
    std::size_t count = ATOM_COUNT;
    const std::span<const char* const> parts[] = {clipboardAtomNames(), selectionReaderAtomNames(),
                                                  std::span<const char* const>(&WM_LOCALE_NAME, 1)};
    for (const std::span<const char* const> part : parts) {
        if (count + part.size() > names.size()) continue;
        std::copy(part.begin(), part.end(), names.begin() + static_cast<std::ptrdiff_t>(count));
        count += part.size();
    }
    std::array<Atom, names.size()> interned{};
    XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(count), False, interned.data());
    std::copy_n(interned.begin(), ATOM_COUNT, atoms);
}

// The desktop's dots per inch from Xft.dpi in the server's resources.
int desktopDpi() {
    const char* resources = XResourceManagerString(display);
    return resources ? xftDpi(resources) : DEFAULT_DPI;
}

// Connection, window, pictures and placement, up to the map; 0 when the window is up or a close was asked
// for while it started, else the exit code.
int startUp() {
    if (!catchCloseSignals(HAND_OVER_LIMIT_MS + CLOSE_GRACE_MS)) return failStart("cannot catch the close signals");
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(connectionLost);
    takeLaunchId();
    display = XOpenDisplay(nullptr);
    if (!display) {
        char message[300];
        std::snprintf(message, sizeof message, "cannot open display \"%s\"", XDisplayName(nullptr));
        return failStart(message);
    }
    xkbBell = XkbUseExtension(display, nullptr, nullptr);  // answered already: XOpenDisplay asked
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const bool trueColour = visual->c_class == TrueColor;
    if (trueColour) {
        // Created hidden at (0, 0) at the face's size before anything is asked, so that the first answer
        // also says whether it could be made; a larger scale resizes it before the map. Its background is the
        // face's panel colour: the first paint covers the face, and the server fills what a forced larger
        // size adds.
        readScreenFormat(visual);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = screenPixel(PANEL_COLOUR);
        attributes.border_pixel = 0;
        attributes.event_mask =
            ExposureMask | KeyPressMask | ButtonPressMask | PropertyChangeMask | StructureNotifyMask;
        mainWindow = XCreateWindow(display, RootWindow(display, screen), 0, 0, FACE_WIDTH, FACE_HEIGHT, 0,
                                   DefaultDepth(display, screen), InputOutput, visual,
                                   CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    }
    askAheadForPlacement();
    // The atoms next: the end of a launch needs them on every way out from here.
    internAtoms();
    if (!trueColour) return failStart("the screen is not TrueColor, which the face needs");
    if (requestFailed || mainWindow == None) return failStart("cannot create the window");

    // The pictures are decoded while the placement's answers travel.
    askForPlacement();
    if (const char* reason =
            startShell(BackendEffects{.beep = beep, .repaint = markForPaint, .putOnClipboard = ownCopiedText})) {
        return failStart(reason);
    }
    if (const char* reason = loadPictures()) return failStart(reason);
    const ScreenArea area = readPlacementArea();
    scale = faceScale(desktopDpi(), FACE_WIDTH, FACE_HEIGHT, area.width, area.height);
    const int width = FACE_WIDTH * scale, height = FACE_HEIGHT * scale;
    if (scale != 1) XResizeWindow(display, mainWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!makeScreenImage(DefaultDepth(display, screen), width, height)) {
        return failStart("cannot make the window's picture");
    }

    describeWindow(width, height);
    initClipboard(display, mainWindow);
    initSelectionReader(display, mainWindow);
    // Asked to close while starting: the window is not shown at all, and the close follows at once.
    if (closeRequested()) return 0;
    placeWindowForItsFrame(width, height);
    XMapWindow(display, mainWindow);
    followFrameWhileSettling();
    // The face is painted and converted while the server maps the window; its Expose then only sends it.
    XFlush(display);
    convertWholeFace();
    return 0;
}

// The normal close hands the copied text to a clipboard manager first and ends with 0, within a bound however
// the manager or a flood behaves; a destroyed window has lost the clipboard with it and ends with 1 and the
// reason.
int closeDown(bool windowDestroyed) {
    endLaunch(true);  // a close before the first paint ends the launch here
    if (windowDestroyed) {
        std::fprintf(stderr, "zifferon: another program destroyed the window\n");
        return 1;
    }
    // Xlib goes on reading while the server has more to give, so a client that sends faster than the program
    // reads can hold it inside one Xlib call past the hand-off's limit, and the close's last round trip then
    // waits behind everything the server queued meanwhile. The alarm ends the program there, with 0: it is the
    // normal close, and the text goes with the program. A close signal has started the bound already.
    boundTheClose(HAND_OVER_LIMIT_MS + CLOSE_GRACE_MS);
    stopAtspiBridge();
    handOverToClipboardManager();
    boundTheClose(CLOSE_GRACE_MS);  // only the window's teardown follows
    destroyScreenImage();
    XDestroyWindow(display, mainWindow);
    XCloseDisplay(display);
    return 0;
}

// What --help and --version print goes to standard output; one that cannot be written fails the request.
int print(const char* text) {
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zifferon: cannot write standard output\n");
        return 1;
    }
    return 0;
}

int run(int argc, char** argv) {
    switch (commandLineAsk(argc, argv)) {
    case CommandLineAsk::Help: return print(helpText(HelpFor::X11));
    case CommandLineAsk::Version: return print(versionText());
    case CommandLineAsk::OpenWindow: break;
    }
    if (const int failed = startUp()) return failed;
    return closeDown(runLoop());
}

}  // namespace

}  // namespace zifferon

int main(int argc, char** argv) { return zifferon::run(argc, argv); }
