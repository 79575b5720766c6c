#include "atspi_bridge.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atspi_tree.h"
#include "dbus_library.h"
#include "shell.h"

namespace zifferon {

namespace {

// More than this waiting to be written means the bus has stopped reading: the bridge lets go.
constexpr long MAX_OUTGOING_BYTES = 4L << 20;
// Messages dispatched before every poll; what is left waits for the next turn of the loop.
constexpr int DISPATCH_BUDGET = 64;

enum class Stage { Off, AskingAddress, Registering, Registered };

const DbusLibrary* dbus = nullptr;
AtspiTree tree;
Stage stage = Stage::Off;
bool started = false;
DBusConnection* session = nullptr;  // only to ask it where the accessibility bus is
bool lost = false;                  // the bus went away or stopped reading: end the bridge
char busAddress[1024] = "";         // the session bus's answer, to connect to at the next turn
DisplayText announcedShown;
SpokenText announcedSpoken;

// What libdbus wants to hear about its socket: a connection has a watch for reading and one for writing,
// each enabled only while it has something to do, so the loop sleeps while the bus is silent.
constexpr int MAX_WATCHES = 4;
DBusWatch* watches[MAX_WATCHES];
int watchCount = 0;

dbus_bool_t addWatch(DBusWatch* watch, void*) {
    if (watchCount == MAX_WATCHES) return FALSE;
    watches[watchCount++] = watch;
    return TRUE;
}

void removeWatch(DBusWatch* watch, void*) {
    for (int i = 0; i < watchCount; ++i) {
        if (watches[i] == watch) watches[i--] = watches[--watchCount];
    }
}

void watchToggled(DBusWatch*, void*) {}  // whether a watch is enabled is read before every poll

// The socket and what the enabled watches wait for on it.
pollfd watchedSocket() {
    pollfd socket{-1, 0, 0};
    for (int i = 0; i < watchCount; ++i) {
        if (!dbus->dbus_watch_get_enabled(watches[i])) continue;
        socket.fd = dbus->dbus_watch_get_unix_fd(watches[i]);
        const unsigned flags = dbus->dbus_watch_get_flags(watches[i]);
        if (flags & DBUS_WATCH_READABLE) socket.events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) socket.events |= POLLOUT;
    }
    return socket;
}

// Reads and writes what the socket allows now, without waiting.
void handleWatches() {
    pollfd socket = watchedSocket();
    if (socket.fd < 0 || poll(&socket, 1, 0) <= 0) return;
    unsigned ready = 0;
    if (socket.revents & POLLIN) ready |= DBUS_WATCH_READABLE;
    if (socket.revents & POLLOUT) ready |= DBUS_WATCH_WRITABLE;
    if (socket.revents & POLLHUP) ready |= DBUS_WATCH_HANGUP;
    if (socket.revents & POLLERR) ready |= DBUS_WATCH_ERROR;
    // Handling a watch may add or remove watches: these are the ones there were.
    DBusWatch* now[MAX_WATCHES];
    const int count = watchCount;
    for (int i = 0; i < count; ++i) now[i] = watches[i];
    for (int i = 0; i < count; ++i) {
        bool still = false;
        for (int j = 0; j < watchCount; ++j) still = still || watches[j] == now[i];
        if (!still || !dbus->dbus_watch_get_enabled(now[i])) continue;
        const unsigned wanted = dbus->dbus_watch_get_flags(now[i]) | DBUS_WATCH_HANGUP | DBUS_WATCH_ERROR;
        if (ready & wanted) dbus->dbus_watch_handle(now[i], ready & wanted);
    }
}

bool copyText(const char* text, char* out, std::size_t size) {
    if (!text || std::strlen(text) >= size) return false;
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
}

// The accessibility bus that an at-spi bus launcher put on the root window, if any.
bool rootWindowBus(Display* display, char* out, std::size_t size) {
    // XInternAtoms, as the window's start-up does, rather than XInternAtom: no more of Xlib is paged in.
    char* name = const_cast<char*>("AT_SPI_BUS");
    Atom property = None;
    if (!XInternAtoms(display, &name, 1, True, &property) || property == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 256, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8 && count > 0 && count < size) {
        std::memcpy(out, data, count);
        out[count] = '\0';
        found = true;
    }
    if (data) XFree(data);
    return found;
}

// Where the session bus is, without starting one: the environment, else the user's bus socket.
bool sessionBus(char* out, std::size_t size) {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return copyText(address, out, size);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    char path[900];
    std::snprintf(path, sizeof path, "%s/bus", runtime);
    struct stat status {};
    if (stat(path, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    return std::snprintf(out, size, "unix:path=%s", path) < static_cast<int>(size);
}

DBusConnection* openBus(const char* address) {
    DBusError error;
    dbus->dbus_error_init(&error);
    DBusConnection* connection = dbus->dbus_connection_open_private(address, &error);
    dbus->dbus_error_free(&error);
    if (!connection) return nullptr;
    dbus->dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (!dbus->dbus_connection_set_watch_functions(connection, addWatch, removeWatch, watchToggled, nullptr, nullptr)) {
        dbus->dbus_connection_close(connection);
        dbus->dbus_connection_unref(connection);
        return nullptr;
    }
    return connection;
}

void closeBus(DBusConnection*& connection) {
    if (!connection) return;
    dbus->dbus_connection_set_watch_functions(connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus->dbus_connection_close(connection);
    dbus->dbus_connection_unref(connection);
    connection = nullptr;
    watchCount = 0;
}

// Sends a call whose answer goes to onReply during a later dispatch; false when it could not be sent.
bool call(DBusConnection* connection, DBusMessage* message, DBusPendingCallNotifyFunction onReply) {
    if (!message) return false;
    DBusPendingCall* pending = nullptr;
    const bool sent =
        dbus->dbus_connection_send_with_reply(connection, message, &pending, DBUS_TIMEOUT_INFINITE) && pending;
    dbus->dbus_message_unref(message);
    if (!sent) return false;
    if (!dbus->dbus_pending_call_set_notify(pending, onReply, nullptr, nullptr)) {
        dbus->dbus_pending_call_unref(pending);
        return false;
    }
    dbus->dbus_pending_call_unref(pending);  // the connection holds it until the answer
    return true;
}

DBusMessage* hello() {
    return dbus->dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
}

// The answer's one string argument, or nullptr (an error, or another kind of answer). The caller unrefs reply.
const char* stringAnswer(DBusMessage* reply) {
    if (!reply || dbus->dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return nullptr;
    const char* text = nullptr;
    DBusError error;
    dbus->dbus_error_init(&error);
    const bool read = dbus->dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    dbus->dbus_error_free(&error);
    return read ? text : nullptr;
}

DBusMessage* takeReply(DBusPendingCall* pending) { return dbus->dbus_pending_call_steal_reply(pending); }

void emit(int object, const char* interface, const char* member, const char* detail, int detail1, int detail2,
          const char* text) {
    if (stage != Stage::Registered) return;
    char path[48];
    atspiPath(object, path);
    DBusMessage* signal = dbus->dbus_message_new_signal(path, interface, member);
    if (!signal) return;
    MessageWriter out(*dbus, signal);
    out.string(detail);
    out.int32(detail1);
    out.int32(detail2);
    if (text) {
        out.open(DBUS_TYPE_VARIANT, "s");
        out.string(text);
    } else {
        out.open(DBUS_TYPE_VARIANT, "i");
        out.int32(0);
    }
    out.close();
    out.open(DBUS_TYPE_ARRAY, "{sv}");
    out.close();
    dbus->dbus_connection_send(tree.connection, signal, nullptr);
    dbus->dbus_message_unref(signal);
}

constexpr char EVENT_OBJECT[] = "org.a11y.atspi.Event.Object";
constexpr char EVENT_WINDOW[] = "org.a11y.atspi.Event.Window";

// The window's activation as a screen reader follows it: the frame active, the display focused.
void announceFocus() {
    const int on = tree.focused ? 1 : 0;
    if (tree.focused) emit(ATSPI_FRAME, EVENT_WINDOW, "Activate", "", 0, 0, "Zifferon");
    emit(ATSPI_FRAME, EVENT_OBJECT, "StateChanged", "active", on, 0, nullptr);
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "StateChanged", "focused", on, 0, nullptr);
    if (!tree.focused) emit(ATSPI_FRAME, EVENT_WINDOW, "Deactivate", "", 0, 0, "Zifferon");
}

void embedded(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    DBusMessageIter arguments, socket;
    const char* name = nullptr;
    const char* path = nullptr;
    if (reply && dbus->dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus->dbus_message_iter_init(reply, &arguments) &&
        dbus->dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_STRUCT) {
        dbus->dbus_message_iter_recurse(&arguments, &socket);
        if (dbus->dbus_message_iter_get_arg_type(&socket) == DBUS_TYPE_STRING) {
            dbus->dbus_message_iter_get_basic(&socket, &name);
            dbus->dbus_message_iter_next(&socket);
            if (dbus->dbus_message_iter_get_arg_type(&socket) == DBUS_TYPE_OBJECT_PATH) {
                dbus->dbus_message_iter_get_basic(&socket, &path);
            }
        }
    }
    if (name && path && copyText(name, tree.socketName, sizeof tree.socketName) &&
        copyText(path, tree.socketPath, sizeof tree.socketPath)) {
        stage = Stage::Registered;
        if (tree.focused) announceFocus();
    } else {
        lost = true;  // no registry: nobody would ever read the tree
    }
    if (reply) dbus->dbus_message_unref(reply);
}

// The accessibility bus said who we are: the registry can now embed our root under its own.
void registered(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    const char* name = stringAnswer(reply);
    if (name && copyText(name, tree.uniqueName, sizeof tree.uniqueName)) {
        dbus->dbus_bus_set_unique_name(tree.connection, name);
        DBusMessage* embed = dbus->dbus_message_new_method_call(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Socket", "Embed");
        if (embed) {
            char root[48];
            atspiPath(ATSPI_ROOT, root);
            MessageWriter out(*dbus, embed);
            out.reference(tree.uniqueName, root);
        }
        if (!call(tree.connection, embed, embedded)) lost = true;
    } else {
        lost = true;
    }
    if (reply) dbus->dbus_message_unref(reply);
}

DBusHandlerResult answerCall(DBusConnection*, DBusMessage* message, void*) { return answerAtspiCall(tree, message); }

DBusHandlerResult watchDisconnect(DBusConnection*, DBusMessage* message, void*) {
    if (dbus->dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) lost = true;
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void connectAccessibilityBus(const char* address) {
    tree.connection = openBus(address);
    if (!tree.connection) return;
    static const DBusObjectPathVTable objects = {nullptr, answerCall, nullptr, nullptr, nullptr, nullptr};
    if (!dbus->dbus_connection_try_register_fallback(tree.connection, "/org/a11y/atspi", &objects, nullptr, nullptr) ||
        !dbus->dbus_connection_add_filter(tree.connection, watchDisconnect, nullptr, nullptr) ||
        !call(tree.connection, hello(), registered)) {
        closeBus(tree.connection);
        return;
    }
    stage = Stage::Registering;
}

void addressFound(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    const char* address = stringAnswer(reply);
    if (!address || !*address || !copyText(address, busAddress, sizeof busAddress)) lost = true;
    if (reply) dbus->dbus_message_unref(reply);
}

// The session bus is asked for the accessibility bus's address; its launcher starts on the question.
void askSessionBus(const char* address) {
    session = openBus(address);
    if (!session) return;
    DBusPendingCall* ignored = nullptr;
    DBusMessage* greeting = hello();
    const bool greeted =
        greeting && dbus->dbus_connection_send_with_reply(session, greeting, &ignored, DBUS_TIMEOUT_INFINITE);
    if (greeting) dbus->dbus_message_unref(greeting);
    if (ignored) dbus->dbus_pending_call_unref(ignored);
    if (!greeted ||
        !call(session,
              dbus->dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
              addressFound)) {
        closeBus(session);
        return;
    }
    stage = Stage::AskingAddress;
}

void endBridge() {
    closeBus(session);
    closeBus(tree.connection);
    stage = Stage::Off;
    lost = false;
}

DBusConnection* activeBus() { return stage == Stage::AskingAddress ? session : tree.connection; }

void rememberDisplay() {
    announcedShown = displayText(false);
    announcedSpoken = spokenDisplay();
}

}  // namespace

void startAtspiBridge(Display* display, Window window, int scale) {
    if (started) return;
    started = true;
    if (std::getenv("NO_AT_BRIDGE")) return;
    char address[1024];
    bool direct = false;
    if (const char* announced = std::getenv("AT_SPI_BUS_ADDRESS"); announced && *announced) {
        direct = copyText(announced, address, sizeof address);
    } else {
        direct = rootWindowBus(display, address, sizeof address);
    }
    if (!direct && !sessionBus(address, sizeof address)) return;
    dbus = loadDbusLibrary();
    if (!dbus) return;

    tree.dbus = dbus;
    tree.display = display;
    tree.window = window;
    tree.scale = scale;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        XSelectInput(display, window, attributes.your_event_mask | FocusChangeMask);
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    tree.focused = focus == window;
    rememberDisplay();
    if (direct) {
        connectAccessibilityBus(address);
    } else {
        askSessionBus(address);
    }
}

void atspiFocusChanged(const XFocusChangeEvent& event) {
    if (!dbus || event.window != tree.window) return;
    // Grabs (a window manager's key bindings) and the pointer's wanderings do not move the keyboard focus.
    if (event.mode == NotifyGrab || event.mode == NotifyUngrab) return;
    if (event.detail == NotifyPointer || event.detail == NotifyPointerRoot || event.detail == NotifyDetailNone) return;
    if (event.type == FocusOut && event.detail == NotifyInferior) return;
    const bool focused = event.type == FocusIn;
    if (focused == tree.focused) return;
    tree.focused = focused;
    announceFocus();
}

void atspiAfterPaint() {
    if (stage != Stage::Registered) return;
    const SpokenText spoken = spokenDisplay();
    if (std::strcmp(spoken.text.data(), announcedSpoken.text.data()) == 0) return;
    const DisplayText shown = displayText(false);
    // The display's text is replaced as a whole, then its name, which is what Orca speaks.
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "TextChanged", "delete", 0, static_cast<int>(announcedShown.length),
         announcedShown.text.data());
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "TextChanged", "insert", 0, static_cast<int>(shown.length), shown.text.data());
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, spoken.text.data());
    announcedShown = shown;
    announcedSpoken = spoken;
}

bool serviceAtspiBridge(pollfd& bus) {
    bus = {-1, 0, 0};
    DBusConnection* connection = activeBus();
    if (stage == Stage::Off || !connection) return false;
    // Reading and writing never wait here; libdbus may have read messages while writing, so what is queued is
    // dispatched whether or not the socket is readable now.
    handleWatches();
    for (int budget = DISPATCH_BUDGET; budget > 0 && !lost && tree.pressedKey < 0; --budget) {
        if (dbus->dbus_connection_dispatch(connection) != DBUS_DISPATCH_DATA_REMAINS) break;
    }
    if (tree.pressedKey >= 0) {
        // The answer has been sent (libdbus writes at once what the socket takes); now the key works as a
        // click on it would.
        handleWatches();
        const int key = tree.pressedKey;
        tree.pressedKey = -1;
        pressAccessibleKey(key);
    }
    if (!dbus->dbus_connection_get_is_connected(connection) ||
        dbus->dbus_connection_get_outgoing_size(connection) > MAX_OUTGOING_BYTES) {
        lost = true;
    }
    if (lost) {
        endBridge();
        return false;
    }
    if (stage == Stage::AskingAddress && busAddress[0]) {
        closeBus(session);
        stage = Stage::Off;
        connectAccessibilityBus(busAddress);
        busAddress[0] = '\0';
        return stage != Stage::Off;  // one more turn, to greet the new bus
    }
    bus = watchedSocket();
    return dbus->dbus_connection_get_dispatch_status(activeBus()) == DBUS_DISPATCH_DATA_REMAINS;
}

void stopAtspiBridge() {
    if (dbus) endBridge();
}

}  // namespace zifferon
