#include "launch_notice.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "startup_notice.h"
#include "x_program.h"

namespace zifferon {

namespace {

std::string startupId;  // the launcher's DESKTOP_STARTUP_ID, "" when it sent none
bool launchEnded = false;

}  // namespace

void takeLaunchId() {
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) startupId = id;
    unsetenv("DESKTOP_STARTUP_ID");
}

void describeLaunch() {
    // The id goes on the window before it is mapped, so the window manager can tie the window to the launch;
    // the launch time in it is the user's last action for the focus rules.
    if (startupId.empty()) return;
    XChangeProperty(display, mainWindow, atoms[NET_STARTUP_ID], atoms[UTF8_STRING], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(startupId.data()), static_cast<int>(startupId.size()));
    if (const auto time = startupTime(startupId)) {
        const long userTime = static_cast<long>(*time);
        XChangeProperty(display, mainWindow, atoms[NET_WM_USER_TIME], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&userTime), 1);
    }
}

// The remove message, broadcast on the root window in 20-byte pieces that a window of its own names as one
// message.
void endLaunch(bool thenExit) {
    if (launchEnded) return;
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
    if (thenExit) {
        XSync(display, False);
    } else {
        XFlush(display);
    }
}

}  // namespace zifferon
