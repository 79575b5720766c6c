#include "event_loop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "atspi_bridge.h"
#include "clipboard.h"
#include "close_signals.h"
#include "keysyms.h"
#include "launch_notice.h"
#include "screen_image.h"
#include "selection_reader.h"
#include "shell.h"
#include "window_hints.h"
#include "x_program.h"

namespace zifferon {

namespace {

bool running = true;
bool windowDestroyed = false;  // another program destroyed the window
bool mapped = false, painted = false;
Time inputTime = CurrentTime;

void keyPressed(XKeyEvent& key) {
    inputTime = key.time;
    char characters[8];
    KeySym keysym = NoSymbol;
    XLookupString(&key, characters, sizeof characters, &keysym, nullptr);
    // The keysym is what counts, not the text: a dead ^ or ~ types at once (translateKey).
    const unsigned modifiers = ((key.state & ControlMask) ? KEY_CONTROL : 0u) |
                               ((key.state & Mod1Mask) ? KEY_ALT : 0u) | ((key.state & ShiftMask) ? KEY_SHIFT : 0u);
    const KeyAction action = translateKey(keyPressOf(keysym, modifiers));
    switch (action.kind) {
    case KeyAction::Kind::Nothing: break;
    case KeyAction::Kind::TypeCode: typeKey(action.code); break;
    case KeyAction::Kind::Paste: requestPaste(PasteSource::Clipboard, key.time); break;
    case KeyAction::Kind::CopyLiteral: copyLiteral(); break;
    }
}

void buttonPressed(const XButtonEvent& button) {
    // Left and right work keys alike, the middle button pastes PRIMARY as in other X programs, and the wheel
    // (4 to 7) does nothing.
    if (button.button == Button2) requestPaste(PasteSource::Primary, button.time);
    if (button.button != Button1 && button.button != Button3) return;
    inputTime = button.time;
    pressAt(faceCoordinate(button.x, scale), faceCoordinate(button.y, scale));
}

// The parts of the window exposed since the last paint, sent again from the picture as it is. Past the
// last place, a part joins the one before it as the rectangle around both.
struct Exposed {
    int x, y, width, height;
};
std::array<Exposed, 8> exposed;
std::size_t exposedCount = 0;

void windowExposed(const XExposeEvent& area) {
    const Exposed part{area.x, area.y, area.width, area.height};
    if (exposedCount < exposed.size()) {
        exposed[exposedCount++] = part;
        return;
    }
    Exposed& last = exposed.back();
    const int right = std::max(last.x + last.width, part.x + part.width);
    const int bottom = std::max(last.y + last.height, part.y + part.height);
    last.x = std::min(last.x, part.x);
    last.y = std::min(last.y, part.y);
    last.width = right - last.x;
    last.height = bottom - last.y;
}

// The display's change, then what was exposed; nothing else of the window has changed.
void paint() {
    painted = true;
    if (paintMarked) {
        paintMarked = false;
        sendDisplay();
    }
    for (std::size_t i = 0; i < exposedCount; ++i)
        sendArea(exposed[i].x, exposed[i].y, exposed[i].width, exposed[i].height);
    exposedCount = 0;
}

// Keys and presses, once a screen reader has let them through.
void handleInput(XEvent& event) {
    if (event.type == KeyPress) keyPressed(event.xkey);
    if (event.type == ButtonPress) buttonPressed(event.xbutton);
}

void handleEvent(XEvent& event) {
    if (handleClipboardEvent(event) || handleSelectionReaderEvent(event)) return;
    switch (event.type) {
    case Expose: windowExposed(event.xexpose); break;
    case KeyPress:
    case ButtonPress:
        if (!atspiTakeInput(event, handleInput)) handleInput(event);
        break;
    case KeyRelease: atspiTakeInput(event, handleInput); break;
    case PropertyNotify:
        if (event.xproperty.atom == atoms[NET_FRAME_EXTENTS]) frameExtentsChanged();
        break;
    case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
    case FocusIn:
    case FocusOut: atspiFocusChanged(event.xfocus); break;
    case MapNotify:
        if (event.xmap.window == mainWindow) {
            mapped = true;
            atspiWindowShown(true);
        }
        break;
    case UnmapNotify:
        if (event.xunmap.window == mainWindow) atspiWindowShown(false);
        break;
    case DestroyNotify:
        // Any client can send a DestroyNotify; only the server's own means the window is gone.
        if (event.xdestroywindow.window == mainWindow && !event.xany.send_event) {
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
    default: break;
    }
}

// What waits until the turn's picture has gone out, so that the first paint waits for nothing: the end of
// the launch once the window is mapped, and reading a frame the window manager changed once it is painted.
void afterPictureSent() {
    if (mapped) endLaunch(false);
    if (painted) settleFrame();
}

}  // namespace

unsigned long lastInputTime() { return inputTime; }

bool runLoop() {
    // Whether the X connection may hold unread bytes: at the start, and when the last poll said so. A turn
    // that only the bus woke reads the X socket not at all; what Xlib read meanwhile is in its queue.
    bool xReadable = true;
    while (running && !closeRequested()) {
        while (running && !closeRequested() && (XQLength(display) > 0 || (xReadable && XPending(display)))) {
            XEvent event;
            XNextEvent(display, &event);
            handleEvent(event);
        }
        if (!running || closeRequested()) break;
        xReadable = false;
        atspiReleaseInput(handleInput);
        // Only once everything the connection holds is read: an answer that came in time counts even when
        // the program had no time to read it before the second was up.
        checkPasteDeadline();
        const bool painting = paintMarked || exposedCount > 0;
        if (painting) {
            paint();
            XFlush(display);  // the pixels go before the launch's end and anything the screen-reader bridge does
        }
        afterPictureSent();
        if (painting) startAtspiBridge(display, mainWindow, scale);
        atspiAnnounce();
        XFlush(display);
        if (XQLength(display) > 0) continue;
        pollfd ready[2 + ATSPI_POLL_COUNT] = {{ConnectionNumber(display), POLLIN, 0}, {closeWakeFd(), POLLIN, 0}};
        const int busWait = serviceAtspiBridge(ready + 2);
        if (paintMarked || XQLength(display) > 0) continue;  // a key pressed by name, or a reply read from X
        const int pasteWait = pasteWaitMilliseconds();
        poll(ready, 2 + ATSPI_POLL_COUNT,
             busWait < 0 ? pasteWait : (pasteWait < 0 ? busWait : std::min(busWait, pasteWait)));
        xReadable = ready[0].revents != 0;
        atspiPolled(ready + 2);
    }
    return windowDestroyed;
}

}  // namespace zifferon
