#include "x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "x_server.h"

namespace zifferon::window_support {

namespace {
bool windowMissing = false;
// Xlib's default handler ends the process. This one serves every connection in the process and
// notes any X error, not just those about windows.
int noteMissing(Display*, XErrorEvent*) {
    windowMissing = true;
    return 0;
}
}  // namespace

XClient::XClient(const std::string& name) : name_(name) {
    // A window the tests look at may go at any moment (a program ends, a tool's window closes): an error
    // about it is noted, never the end of the tests.
    XSetErrorHandler(noteMissing);
    // The resolved name is kept because tool hands it to its programs as DISPLAY.
    if (name_.empty() && std::getenv("DISPLAY")) name_ = std::getenv("DISPLAY");
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) return;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        // The first mask says which event bits to change, the second gives their new values.
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    }
    XSync(display_, False);
}

XClient::~XClient() {
    if (display_) XCloseDisplay(display_);
}

Atom XClient::atom(const char* name) { return XInternAtom(display_, name, False); }

Window XClient::findByPid(Window under, unsigned long pid, Atom pidAtom) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, under, &root, &parent, &children, &count)) return None;
    Window found = None;
    // Depth first, with each child tested before its own subtree, since a window manager may have
    // put the program's window inside a frame. A matching window that is not viewable is passed
    // over, but its children are still searched.
    for (unsigned int i = 0; i < count && found == None; ++i) {
        const std::vector<unsigned long> owner = cardinalProperty(children[i], "_NET_WM_PID");
        if (owner.size() == 1 && owner[0] == pid) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (found == None) found = findByPid(children[i], pid, pidAtom);
    }
    if (children) XFree(children);
    return found;
}

Window XClient::windowOf(pid_t pid, milliseconds deadline) {
    Window found = None;
    const Atom pidAtom = atom("_NET_WM_PID");
    // The assignment is also the test: None is 0, so the search repeats until a window turns up.
    waitUntil(
        [&] { return (found = findByPid(DefaultRootWindow(display_), static_cast<unsigned long>(pid), pidAtom)); },
        deadline);
    return found;
}

bool XClient::exists(Window window) {
    // The answer is the flag, not the call's return value, so it must be cleared before the
    // request and read after the sync.
    windowMissing = false;
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    XSync(display_, False);
    return !windowMissing;
}

std::string XClient::textProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 32-bit units, so at most 4096 bytes are read and longer text is cut. A
    // missing property gives an empty string.
    if (XGetWindowProperty(display_, window, atom(name), 0, 1024, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), items);
    }
    if (data) XFree(data);
    return text;
}

std::vector<std::string> XClient::atomListProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display_, window, atom(name), 0, 64, False, XA_ATOM, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32) {
        // Xlib stores format 32 items as longs, 8 bytes each on 64-bit Linux, so the data must be
        // stepped through as Atom and not as a 32-bit type.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            char* atomName = XGetAtomName(display_, atoms[i]);
            names.emplace_back(atomName ? atomName : "");
            if (atomName) XFree(atomName);
        }
    }
    if (data) XFree(data);
    return names;
}

std::vector<unsigned long> XClient::cardinalProperty(Window window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Xlib hands 32-bit items over as longs, sign-extended: only the low 32 bits are the item.
    if (XGetWindowProperty(display_, window, atom(name), 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        // With 64-bit longs, 0x80000000 arrives as 0xFFFFFFFF80000000 and the mask restores it.
        for (unsigned long i = 0; i < items; ++i) values.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data) XFree(data);
    return values;
}

void XClient::size(Window window, int& width, int& height) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    width = attributes.width;
    height = attributes.height;
}

Shot XClient::capture(Window window) {
    Shot shot;
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(display_, window, &attributes);
    XImage* image = known && attributes.map_state == IsViewable
                        ? XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)
                        : nullptr;
    if (!image) return shot;
    reference::Picture& picture = shot.picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0);
    // Each channel's value moved to the top of its byte, so that a 5-bit red of 31 reads as 0xF8, and a
    // 10-bit one cut to its top 8 bits.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        const int bits = std::popcount(mask);
        const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
        return static_cast<std::uint32_t>(bits <= 8 ? value << (8 - bits) : value >> (bits - 8)) & 0xFFu;
    };
    // The bits of each byte the screen keeps: all of them from 8 bits a channel up.
    const auto kept = [](unsigned long mask) { return (0xFFu << std::max(8 - std::popcount(mask), 0)) & 0xFFu; };
    shot.precision = kept(image->red_mask) << 16 | kept(image->green_mask) << 8 | kept(image->blue_mask);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = channel(pixel, image->red_mask) << 16 |
                                                                              channel(pixel, image->green_mask) << 8 |
                                                                              channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    shot.ok = true;
    return shot;
}

void XClient::drain() {
    // Waits until the server has handled every earlier request, so the events they caused are
    // already queued; False keeps the queue.
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        // All XKB events share one event type, and xkb_type tells them apart.
        if (event.type == xkbEventBase_ && reinterpret_cast<XkbEvent*>(&event)->any.xkb_type == XkbBellNotify) {
            ++bells_;
        }
        if (damageEventBase_ >= 0 && event.type == damageEventBase_ + XDamageNotify) {
            ++paints_;
            const XRectangle& area = reinterpret_cast<XDamageNotifyEvent*>(&event)->area;
            areas_.push_back({area.x, area.y, area.width, area.height});
        }
    }
}

int XClient::bells() {
    drain();
    return bells_;
}

bool XClient::watchPaints(Window window) {
    int error = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &error) || !XDamageQueryVersion(display_, &major, &minor)) {
        return false;
    }
    XDamageCreate(display_, window, XDamageReportRawRectangles);  // one event for each drawing request
    // Takes in whatever is already queued, so that the reset below drops it and counting starts
    // from this call.
    drain();
    paints_ = 0;
    areas_.clear();
    return true;
}

long XClient::paints() {
    drain();
    return paints_;
}

std::vector<XClient::Area> XClient::paintAreas() {
    drain();
    return areas_;
}

Finished XClient::tool(const std::vector<std::string>& argv, const std::string& input) {
    Environment environment;
    environment.set = {"DISPLAY=" + name_};
    // A tool killed after 10 s keeps code -1, so callers that compare code with 0 see a failure.
    return runTool(argv, milliseconds(10000), input, environment);
}

bool XClient::activate(Window window) {
    tool({"xdotool", "windowactivate", "--sync", std::to_string(window)});
    // The tool's own result is ignored; what counts is where the server says the focus is.
    return waitUntil([&] { return hasFocus(window); }, milliseconds(10000));
}

bool XClient::hasFocus(Window window) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    const Window root = DefaultRootWindow(display_);
    windowMissing = false;
    // The focus may sit on a window nested inside the one asked about, so this climbs from parent
    // to parent until it meets window or the root. None and PointerRoot are not windows and cannot
    // be queried.
    while (focus != None && focus != PointerRoot && focus != root && focus != window) {
        Window parent = None, top = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, focus, &top, &parent, &children, &count) || windowMissing) return false;
        if (children) XFree(children);
        focus = parent;
    }
    return focus == window;
}

bool XClient::type(const std::string& characters) {
    // The "--" lets text that begins with a dash be typed. At 15 ms a character, 400 characters
    // take about 6 s of the tool's 10 s.
    return tool({"xdotool", "type", "--delay", "15", "--", characters}).code == 0;
}

bool XClient::key(const std::string& name) { return tool({"xdotool", "key", name}).code == 0; }

bool XClient::click(Window window, int x, int y, int button) {
    return tool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y),
                 "click", std::to_string(button)})
               .code == 0;
}

std::optional<std::string> XClient::clipboard(const std::string& target) {
    const Finished read = tool({"xclip", "-o", "-selection", "clipboard", "-t", target});
    // Nothing means that xclip failed or was killed; an empty string means that it succeeded with
    // no bytes.
    if (!read.exited || read.code != 0) return std::nullopt;
    return read.out;
}

bool XClient::closeThroughWindowManager(pid_t pid, Window window, milliseconds deadline) {
    return waitUntil(
        [&] {
            // The key press goes to whichever window has the focus, so the window is activated
            // again in each round.
            if (exists(window)) tool({"xdotool", "windowactivate", "--sync", std::to_string(window)});
            key("alt+F4");
            // After a second without an end the outer wait sends the keys again. It checks its
            // deadline only between rounds, so the call can overrun it by one round. hasEnded does
            // not reap, which leaves pid to the caller.
            return waitUntil([&] { return hasEnded(pid); }, milliseconds(1000));
        },
        deadline);
}

}  // namespace zifferon::window_support
