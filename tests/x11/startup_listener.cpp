// Listens as a launcher does for startup notification: collects the _NET_STARTUP_INFO_BEGIN and
// _NET_STARTUP_INFO pieces broadcast on the root window and prints each whole message as
// "message <type> <key>=<value>..." with the values unquoted. It also takes the map requests of top-level
// windows, as a window manager does (the tests run it without one), so that it reads a window's
// _NET_STARTUP_ID before mapping it: "mapped <window> startup-id=<id>" ("-" for none), then
// "startup-id-changed <window>" for a change after the map. Prints "ready" once it listens.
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
    XSelectInput(display, root, PropertyChangeMask | SubstructureNotifyMask | SubstructureRedirectMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    std::map<Window, std::string> pieces;  // messages being put together, by the window naming them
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
        } else if (event.type == MapRequest) {
            // The window is still unmapped until this maps it, so the id read here is the one before the map.
            const Window window = event.xmaprequest.window;
            XSelectInput(display, window, PropertyChangeMask);
            const std::string id = readStartupId(window);
            std::printf("mapped %lu startup-id=%s\n", window, id.c_str());
            mapped.insert(window);
            XMapWindow(display, window);
        } else if (event.type == ConfigureRequest) {
            // Moves and sizes go through as asked.
            XWindowChanges changes{};
            changes.x = event.xconfigurerequest.x;
            changes.y = event.xconfigurerequest.y;
            changes.width = event.xconfigurerequest.width;
            changes.height = event.xconfigurerequest.height;
            changes.border_width = event.xconfigurerequest.border_width;
            changes.sibling = event.xconfigurerequest.above;
            changes.stack_mode = event.xconfigurerequest.detail;
            XConfigureWindow(display, event.xconfigurerequest.window,
                             static_cast<unsigned>(event.xconfigurerequest.value_mask), &changes);
            continue;
        } else if (event.type == PropertyNotify && event.xproperty.atom == startupIdAtom &&
                   mapped.count(event.xproperty.window)) {
            std::printf("startup-id-changed %lu\n", event.xproperty.window);
        } else {
            continue;
        }
        std::fflush(stdout);
    }
}
