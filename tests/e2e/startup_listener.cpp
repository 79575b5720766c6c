// Listens as a launcher does for startup notification: collects the _NET_STARTUP_INFO_BEGIN and
// _NET_STARTUP_INFO pieces broadcast on the root window and prints each whole message as
// "message <type> <key>=<value>..." with the values unquoted. It also watches every new top-level window
// and prints "mapped <window> startup-id=<id>" when one is mapped, with the _NET_STARTUP_ID the window
// had before its map ("-" for none), and "startup-id-changed <window>" for a change after the map.
// Prints "ready" once it listens.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

Display* display;
Atom begin, more, startupIdAtom, utf8;

std::string readStartupId(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string id = "-";
    if (XGetWindowProperty(display, window, startupIdAtom, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        type == utf8 && data) {
        id.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return id;
}

// "remove: ID=\"a b\" NAME=x" as "message remove ID=a b NAME=x": values in double quotes or bare, with
// backslash escaping the next character in either.
std::string unquote(const std::string& message) {
    const std::size_t colon = message.find(':');
    if (colon == std::string::npos) return "unreadable " + message;
    std::string out = "message " + message.substr(0, colon);
    std::size_t at = colon + 1;
    while (at < message.size()) {
        while (at < message.size() && message[at] == ' ') ++at;
        if (at >= message.size()) break;
        out += ' ';
        bool quoted = false;
        for (; at < message.size(); ++at) {
            const char c = message[at];
            if (c == '\\' && at + 1 < message.size()) {
                out += message[++at];
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ' ' && !quoted) {
                break;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Windows that are gone before they are looked at (the message windows among them) are no error here.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main() {
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(ignoreError);
    begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    startupIdAtom = XInternAtom(display, "_NET_STARTUP_ID", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PropertyChangeMask | SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<Window, std::string> pieces;       // messages being put together, by the window naming them
    std::map<Window, std::string> idBeforeMap;  // top-level windows not yet mapped, with their startup id
    std::set<Window> mapped;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.format == 8 &&
            (event.xclient.message_type == begin || event.xclient.message_type == more)) {
            const Window sender = event.xclient.window;
            if (event.xclient.message_type == begin) pieces[sender].clear();
            std::string& text = pieces[sender];
            bool whole = false;
            for (int i = 0; i < 20; ++i) {
                if (event.xclient.data.b[i] == '\0') {
                    whole = true;
                    break;
                }
                text += event.xclient.data.b[i];
            }
            if (whole) {
                std::printf("%s\n", unquote(text).c_str());
                pieces.erase(sender);
            }
        } else if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
                   !event.xcreatewindow.override_redirect) {
            // The server is held while the window's state is read, so the snapshot is of one moment.
            const Window window = event.xcreatewindow.window;
            XGrabServer(display);
            XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
            XWindowAttributes attributes;
            const bool alive = XGetWindowAttributes(display, window, &attributes);
            const std::string id = alive ? readStartupId(window) : "-";
            XUngrabServer(display);
            if (!alive) continue;
            if (attributes.map_state != IsUnmapped) {
                std::printf("mapped %lu before it could be watched\n", window);
                mapped.insert(window);
            } else {
                idBeforeMap[window] = id;
            }
        } else if (event.type == PropertyNotify && event.xproperty.atom == startupIdAtom) {
            const Window window = event.xproperty.window;
            if (mapped.count(window)) {
                std::printf("startup-id-changed %lu\n", window);
            } else if (idBeforeMap.count(window)) {
                idBeforeMap[window] = readStartupId(window);
            }
        } else if (event.type == MapNotify && idBeforeMap.count(event.xmap.window)) {
            const Window window = event.xmap.window;
            std::printf("mapped %lu startup-id=%s\n", window, idBeforeMap[window].c_str());
            idBeforeMap.erase(window);
            mapped.insert(window);
        } else {
            continue;
        }
        std::fflush(stdout);
    }
}
