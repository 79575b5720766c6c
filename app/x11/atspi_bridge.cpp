#include "atspi_bridge.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atspi_tree.h"
#include "dbus_library.h"
#include "shell.h"

namespace zifferon {

namespace {

// More than this waiting to be written: no new call is read until the bus has taken it.
constexpr long MAX_OUTGOING_BYTES = 4L << 20;
// Messages dispatched before every poll; what is left waits for the next turn of the loop.
constexpr int DISPATCH_BUDGET = 64;
// How long a connection may take to be made; a listen queue that is full never lets connect() return.
constexpr long long CONNECT_LIMIT_MS = 3000;
// How long a key waits for the screen reader's verdict. GTK's bridge waits half a second; a second is given
// here since the registry itself gives a screen reader three. After a wait that ran out, keys pass without
// asking until the registry answers again.
constexpr long long KEY_ANSWER_LIMIT_MS = 1000;
// A lost accessibility bus is tried again after 1, 2, 4 ... seconds, at most 30 apart.
constexpr long long RETRY_FIRST_MS = 1000, RETRY_LAST_MS = 30000;
constexpr int HOLD_LIMIT = 128;  // input held for an answer; more hands the oldest on unanswered

constexpr char A11Y_BUS_NAME[] = "org.a11y.Bus";
constexpr char A11Y_BUS_PATH[] = "/org/a11y/bus";
constexpr char STATUS[] = "org.a11y.Status";
constexpr char REGISTRY[] = "org.a11y.atspi.Registry";
constexpr char DEC_PATH[] = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr char DEC[] = "org.a11y.atspi.DeviceEventController";
constexpr char DEVICE_LISTENER[] = "org.a11y.atspi.DeviceEventListener";
constexpr char EVENT_OBJECT[] = "org.a11y.atspi.Event.Object";
constexpr char EVENT_WINDOW[] = "org.a11y.atspi.Event.Window";

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

const DbusLibrary* dbus = nullptr;
AtspiTree tree;
bool started = false;

// One attempt at a connection, made on a thread of its own so that the loop never waits in connect(). The
// loop and the thread both hold it; whoever lets go last frees it, closing a connection nobody took.
struct Connector {
    char address[1024];
    std::atomic<DBusConnection*> result{nullptr};
    std::atomic<bool> done{false};
    std::atomic<int> holders{2};
    int wake[2] = {-1, -1};  // the thread writes a byte when it is done
};

void letGo(Connector* connector) {
    if (connector->holders.fetch_sub(1) != 1) return;
    if (DBusConnection* connection = connector->result.exchange(nullptr)) {
        dbus->dbus_connection_close(connection);
        dbus->dbus_connection_unref(connection);
    }
    close(connector->wake[0]);
    close(connector->wake[1]);
    delete connector;
}

void* connectOffTheLoop(void* argument) {
    auto* connector = static_cast<Connector*>(argument);
    DBusError error;
    dbus->dbus_error_init(&error);
    DBusConnection* connection = dbus->dbus_connection_open_private(connector->address, &error);
    dbus->dbus_error_free(&error);
    if (connection) dbus->dbus_connection_set_exit_on_disconnect(connection, FALSE);
    connector->result.store(connection);
    connector->done.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t wrote = write(connector->wake[1], &byte, 1);
    letGo(connector);
    return nullptr;
}

// A bus: its connection, the attempt to make one, and what libdbus wants to hear about its socket (a watch
// for reading and one for writing, each enabled only while it has something to do).
constexpr int MAX_WATCHES = 4;
struct Bus {
    DBusConnection* connection = nullptr;
    Connector* connecting = nullptr;
    long long connectDeadline = 0;
    DBusWatch* watches[MAX_WATCHES];
    int watchCount = 0;
};
Bus session, access;  // the session bus (only to learn whether accessibility is wanted), the accessibility bus
// What the loop's last poll found on the two buses' sockets, until the turn after it has used it.
struct {
    pollfd fds[2];
    bool valid = false;
} lastPoll;

dbus_bool_t addWatch(DBusWatch* watch, void* data) {
    Bus& bus = *static_cast<Bus*>(data);
    if (bus.watchCount == MAX_WATCHES) return FALSE;
    bus.watches[bus.watchCount++] = watch;
    return TRUE;
}

void removeWatch(DBusWatch* watch, void* data) {
    Bus& bus = *static_cast<Bus*>(data);
    for (int i = 0; i < bus.watchCount; ++i) {
        if (bus.watches[i] == watch) bus.watches[i--] = bus.watches[--bus.watchCount];
    }
}

void watchToggled(DBusWatch*, void*) {}  // whether a watch is enabled is read before every poll

bool congested(const Bus& bus) { return dbus->dbus_connection_get_outgoing_size(bus.connection) > MAX_OUTGOING_BYTES; }

// The socket and what the enabled watches wait for on it; nothing is read while the bus is not taking what
// is written, so a flood of calls waits in the bus rather than in this program.
pollfd watchedSocket(const Bus& bus) {
    pollfd socket{-1, 0, 0};
    if (!bus.connection) return socket;
    const bool reading = !congested(bus);
    for (int i = 0; i < bus.watchCount; ++i) {
        if (!dbus->dbus_watch_get_enabled(bus.watches[i])) continue;
        socket.fd = dbus->dbus_watch_get_unix_fd(bus.watches[i]);
        const unsigned flags = dbus->dbus_watch_get_flags(bus.watches[i]);
        if ((flags & DBUS_WATCH_READABLE) && reading) socket.events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) socket.events |= POLLOUT;
    }
    return socket;
}

// Reads and writes what the socket was found ready for (revents, as poll gave them).
void handleReady(Bus& bus, short revents) {
    unsigned ready = 0;
    if (revents & POLLIN) ready |= DBUS_WATCH_READABLE;
    if (revents & POLLOUT) ready |= DBUS_WATCH_WRITABLE;
    if (revents & POLLHUP) ready |= DBUS_WATCH_HANGUP;
    if (revents & POLLERR) ready |= DBUS_WATCH_ERROR;
    if (!ready) return;
    // Handling a watch may add or remove watches: these are the ones there were.
    DBusWatch* now[MAX_WATCHES];
    const int count = bus.watchCount;
    for (int i = 0; i < count; ++i) now[i] = bus.watches[i];
    for (int i = 0; i < count; ++i) {
        bool still = false;
        for (int j = 0; j < bus.watchCount; ++j) still = still || bus.watches[j] == now[i];
        if (!still || !dbus->dbus_watch_get_enabled(now[i])) continue;
        const unsigned wanted = dbus->dbus_watch_get_flags(now[i]) | DBUS_WATCH_HANGUP | DBUS_WATCH_ERROR;
        if (ready & wanted) dbus->dbus_watch_handle(now[i], ready & wanted);
    }
}

// Reads and writes what the buses' sockets allow now, without waiting: one poll for both, since every call
// a screen reader makes is a turn of the loop. Where known holds what the loop's poll found on each bus's
// socket, asked for the same events, that is used instead: a key's turn then costs no look at a bus that
// has nothing to say.
template <std::size_t N>
void handleWatches(Bus* const (&buses)[N], const pollfd* known = nullptr) {
    pollfd sockets[N];
    DBusConnection* polled[N];
    nfds_t count = 0;
    bool any = false, unknown = false;
    for (Bus* bus : buses) {
        sockets[count] = watchedSocket(*bus);
        if (sockets[count].fd >= 0) {
            any = true;
            if (known && known[count].fd == sockets[count].fd && known[count].events == sockets[count].events) {
                sockets[count].revents = known[count].revents;
            } else {
                unknown = true;
            }
        }
        polled[count++] = bus->connection;
    }
    if (!any) return;
    if (unknown && poll(sockets, count, 0) <= 0) return;
    count = 0;
    for (Bus* bus : buses) {
        // Handling one bus may have closed the other.
        if (bus->connection && bus->connection == polled[count]) handleReady(*bus, sockets[count].revents);
        ++count;
    }
}

bool copyText(const char* text, char* out, std::size_t size) {
    if (!text || std::strlen(text) >= size) return false;
    std::memcpy(out, text, std::strlen(text) + 1);
    return true;
}

// An address this program connects to: local sockets only. "autolaunch:" would start a dbus-launch that
// stays behind, and no accessibility bus is anywhere but on this machine.
bool localAddress(const char* address) {
    if (!address || !*address) return false;
    for (const char* entry = address; *entry;) {
        if (std::strncmp(entry, "unix:", 5) != 0) return false;
        const char* end = std::strchr(entry, ';');
        if (!end) break;
        entry = end + 1;
    }
    return true;
}

// Where the session bus is, without starting one: the environment, else the user's bus socket.
bool sessionBusAddress(char* out, std::size_t size) {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return localAddress(address) && copyText(address, out, size);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    char path[900];
    if (std::snprintf(path, sizeof path, "%s/bus", runtime) >= static_cast<int>(sizeof path)) return false;
    struct stat status {};
    if (stat(path, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
    return std::snprintf(out, size, "unix:path=%s", path) < static_cast<int>(size);
}

void closeBus(Bus& bus) {
    if (bus.connecting) {
        letGo(bus.connecting);
        bus.connecting = nullptr;
    }
    if (!bus.connection) return;
    dbus->dbus_connection_set_watch_functions(bus.connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    dbus->dbus_connection_close(bus.connection);
    dbus->dbus_connection_unref(bus.connection);
    bus.connection = nullptr;
    bus.watchCount = 0;
}

bool startConnecting(Bus& bus, const char* address) {
    closeBus(bus);
    auto* connector = new Connector;
    if (!copyText(address, connector->address, sizeof connector->address) || pipe2(connector->wake, O_CLOEXEC) != 0) {
        delete connector;
        return false;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool running = pthread_create(&thread, &attributes, connectOffTheLoop, connector) == 0;
    pthread_attr_destroy(&attributes);
    if (!running) {
        connector->holders = 1;
        letGo(connector);
        return false;
    }
    bus.connecting = connector;
    bus.connectDeadline = nowMs() + CONNECT_LIMIT_MS;
    return true;
}

// The connection the thread made, once it is done; false while it is still at work. connection stays null
// when it failed or ran out of time.
bool connectingDone(Bus& bus, DBusConnection*& connection) {
    connection = nullptr;
    if (!bus.connecting) return false;
    if (!bus.connecting->done.load() && nowMs() < bus.connectDeadline) return false;
    if (bus.connecting->done.load()) connection = bus.connecting->result.exchange(nullptr);
    letGo(bus.connecting);
    bus.connecting = nullptr;
    if (connection &&
        !dbus->dbus_connection_set_watch_functions(connection, addWatch, removeWatch, watchToggled, &bus, nullptr)) {
        dbus->dbus_connection_close(connection);
        dbus->dbus_connection_unref(connection);
        connection = nullptr;
    }
    bus.connection = connection;
    return true;
}

// Sends a call whose answer goes to onReply (with data) during a later dispatch; false when it could not be
// sent.
bool call(DBusConnection* connection, DBusMessage* message, DBusPendingCallNotifyFunction onReply,
          void* data = nullptr) {
    if (!message || !connection) {
        if (message) dbus->dbus_message_unref(message);
        return false;
    }
    DBusPendingCall* pending = nullptr;
    const bool sent =
        dbus->dbus_connection_send_with_reply(connection, message, &pending, DBUS_TIMEOUT_INFINITE) && pending;
    dbus->dbus_message_unref(message);
    if (!sent) return false;
    const bool noted = dbus->dbus_pending_call_set_notify(pending, onReply, data, nullptr);
    dbus->dbus_pending_call_unref(pending);  // the connection holds it until the answer
    return noted;
}

DBusMessage* methodCall(const char* destination, const char* path, const char* interface, const char* member) {
    return dbus->dbus_message_new_method_call(destination, path, interface, member);
}

// A call to the session bus's accessibility launcher, which is not started by it: the desktop starts it.
DBusMessage* launcherCall(const char* interface, const char* member) {
    DBusMessage* message = methodCall(A11Y_BUS_NAME, A11Y_BUS_PATH, interface, member);
    if (message) dbus->dbus_message_set_auto_start(message, FALSE);
    return message;
}

DBusMessage* hello() { return methodCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"); }

DBusMessage* takeReply(DBusPendingCall* pending) { return dbus->dbus_pending_call_steal_reply(pending); }

bool isReturn(DBusMessage* reply) {
    return reply && dbus->dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

// The message's one string argument, or nullptr.
const char* stringArgument(DBusMessage* message) {
    DBusMessageIter arguments;
    const char* text = nullptr;
    if (message && dbus->dbus_message_iter_init(message, &arguments) &&
        dbus->dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_STRING) {
        dbus->dbus_message_iter_get_basic(&arguments, &text);
    }
    return text;
}

// NameOwnerChanged's name and new owner ("" when the name has gone); false for any other message.
bool nameOwnerChange(DBusMessage* message, const char*& name, const char*& owner) {
    if (!dbus->dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") ||
        !dbus->dbus_message_has_signature(message, "sss")) {
        return false;
    }
    const char* old = nullptr;
    DBusError error;
    dbus->dbus_error_init(&error);
    const bool read = dbus->dbus_message_get_args(message, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old,
                                                  DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID);
    dbus->dbus_error_free(&error);
    return read;
}

// ---- Whether accessibility is wanted: the environment, or org.a11y.Status on the session bus.

char explicitAddress[1024] = "";  // AT_SPI_BUS_ADDRESS: the bus is named, and joining it is asked for
bool statusEnabled = false, statusScreenReader = false;

enum class Stage { Off, AskingAddress, Connecting, Greeting, Embedding, Registered };
Stage stage = Stage::Off;
long long retryAt = 0, retryDelay = RETRY_FIRST_MS;
int keystrokeListeners = 0;  // the registry's, each a screen reader that wants to hear keys
bool registryAnswers = true;

bool wanted() { return explicitAddress[0] || statusEnabled || statusScreenReader; }

void join();
void leave();

void followWish() {
    if (wanted() && stage == Stage::Off && !retryAt) join();
    if (!wanted() && (stage != Stage::Off || retryAt)) leave();
}

// Reads IsEnabled and ScreenReaderEnabled from an a{sv} of org.a11y.Status's properties.
void readStatus(DBusMessageIter& dictionary) {
    DBusMessageIter entry, value;
    for (; dbus->dbus_message_iter_get_arg_type(&dictionary) == DBUS_TYPE_DICT_ENTRY;
         dbus->dbus_message_iter_next(&dictionary)) {
        dbus->dbus_message_iter_recurse(&dictionary, &entry);
        if (dbus->dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* name = nullptr;
        dbus->dbus_message_iter_get_basic(&entry, &name);
        dbus->dbus_message_iter_next(&entry);
        if (dbus->dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
        dbus->dbus_message_iter_recurse(&entry, &value);
        if (dbus->dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) continue;
        dbus_bool_t on = FALSE;
        dbus->dbus_message_iter_get_basic(&value, &on);
        if (std::strcmp(name, "IsEnabled") == 0) statusEnabled = on;
        if (std::strcmp(name, "ScreenReaderEnabled") == 0) statusScreenReader = on;
    }
}

void statusRead(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    DBusMessageIter arguments, dictionary;
    statusEnabled = statusScreenReader = false;  // no launcher, or no answer: nobody asked for it
    if (isReturn(reply) && dbus->dbus_message_has_signature(reply, "a{sv}") &&
        dbus->dbus_message_iter_init(reply, &arguments)) {
        dbus->dbus_message_iter_recurse(&arguments, &dictionary);
        readStatus(dictionary);
    }
    if (reply) dbus->dbus_message_unref(reply);
    followWish();
}

void askStatus() {
    DBusMessage* message = launcherCall(DBUS_INTERFACE_PROPERTIES, "GetAll");
    if (message) {
        MessageWriter out(*dbus, message);
        out.string(STATUS);
    }
    call(session.connection, message, statusRead);
}

bool sessionLost = false;

DBusHandlerResult sessionMessage(DBusConnection*, DBusMessage* message, void*) {
    const char* name = nullptr;
    const char* owner = nullptr;
    DBusMessageIter arguments, dictionary;
    if (dbus->dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        sessionLost = true;
    } else if (nameOwnerChange(message, name, owner)) {
        // The launcher started or ended: what it says now counts.
        if (std::strcmp(name, A11Y_BUS_NAME) == 0) {
            if (*owner) {
                askStatus();
            } else {
                statusEnabled = statusScreenReader = false;
                followWish();
            }
        }
    } else if (dbus->dbus_message_is_signal(message, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged") &&
               dbus->dbus_message_has_signature(message, "sa{sv}as") &&
               dbus->dbus_message_iter_init(message, &arguments)) {
        const char* interface = nullptr;
        dbus->dbus_message_iter_get_basic(&arguments, &interface);
        dbus->dbus_message_iter_next(&arguments);
        if (std::strcmp(interface, STATUS) == 0) {
            dbus->dbus_message_iter_recurse(&arguments, &dictionary);
            readStatus(dictionary);
            followWish();
        }
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void sessionGreeted(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    if (!isReturn(reply)) sessionLost = true;
    if (reply) dbus->dbus_message_unref(reply);
}

void sessionConnected() {
    DBusConnection* bus = session.connection;
    if (!dbus->dbus_connection_add_filter(bus, sessionMessage, nullptr, nullptr) ||
        !call(bus, hello(), sessionGreeted)) {
        sessionLost = true;
        return;
    }
    // Without an error to fill these are sent without waiting for their answers.
    dbus->dbus_bus_add_match(bus,
                             "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                             "member='NameOwnerChanged',arg0='org.a11y.Bus'",
                             nullptr);
    dbus->dbus_bus_add_match(bus,
                             "type='signal',interface='org.freedesktop.DBus.Properties',"
                             "member='PropertiesChanged',path='/org/a11y/bus',arg0='org.a11y.Status'",
                             nullptr);
    askStatus();
}

// ---- The accessibility bus and the registry.

DisplayText announcedShown;
SpokenText announcedDetails;
// The display's last name Orca was told while the window had the focus ("" for a name that is no text), so
// that it is made to forget only a name it would drop as unchanged; not known (heardKnown false) until the
// bridge has told it one while focused, and again after every change of the focus, since Orca hears a name
// only while the display is its focus.
SpokenText heardName;
bool heardKnown = false;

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
    // A value that is no text says "ask me": libatspi drops what it kept of the property, and Orca says
    // nothing of it.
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
    dbus->dbus_connection_send(access.connection, signal, nullptr);
    dbus->dbus_message_unref(signal);
}

// The window's activation as a screen reader follows it: the frame active, the display focused.
void announceFocus() {
    const int on = tree.focused ? 1 : 0;
    if (tree.focused) emit(ATSPI_FRAME, EVENT_WINDOW, "Activate", "", 0, 0, "Zifferon");
    emit(ATSPI_FRAME, EVENT_OBJECT, "StateChanged", "active", on, 0, nullptr);
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "StateChanged", "focused", on, 0, nullptr);
    if (!tree.focused) emit(ATSPI_FRAME, EVENT_WINDOW, "Deactivate", "", 0, 0, "Zifferon");
}

void announceShown() {
    const int on = tree.shown ? 1 : 0;
    for (int object = ATSPI_FRAME; object < ATSPI_OBJECT_COUNT; ++object) {
        emit(object, EVENT_OBJECT, "StateChanged", "showing", on, 0, nullptr);
        emit(object, EVENT_OBJECT, "StateChanged", "visible", on, 0, nullptr);
    }
}

// Key releases are selected only while a screen reader may hear them.
void selectKeyReleases(bool on) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(tree.display, tree.window, &attributes)) return;
    const long mask = on ? attributes.your_event_mask | KeyReleaseMask : attributes.your_event_mask & ~KeyReleaseMask;
    if (mask != attributes.your_event_mask) XSelectInput(tree.display, tree.window, mask);
}

void listenersCounted(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    DBusMessageIter arguments, listeners;
    int count = 0;
    if (isReturn(reply) && dbus->dbus_message_has_signature(reply, "a(souua(iisi)u(bbb))") &&
        dbus->dbus_message_iter_init(reply, &arguments)) {
        dbus->dbus_message_iter_recurse(&arguments, &listeners);
        for (; dbus->dbus_message_iter_get_arg_type(&listeners) == DBUS_TYPE_STRUCT && count < 1000000;
             dbus->dbus_message_iter_next(&listeners)) {
            ++count;
        }
    }
    if (reply) dbus->dbus_message_unref(reply);
    if (stage == Stage::Registered) keystrokeListeners = count;
}

void countListeners() {
    call(access.connection, methodCall(REGISTRY, DEC_PATH, DEC, "GetKeystrokeListeners"), listenersCounted);
}

void embedded(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    DBusMessageIter arguments, socket;
    const char* name = nullptr;
    const char* path = nullptr;
    if (isReturn(reply) && dbus->dbus_message_has_signature(reply, "(so)") &&
        dbus->dbus_message_iter_init(reply, &arguments)) {
        dbus->dbus_message_iter_recurse(&arguments, &socket);
        dbus->dbus_message_iter_get_basic(&socket, &name);
        dbus->dbus_message_iter_next(&socket);
        dbus->dbus_message_iter_get_basic(&socket, &path);
    }
    if (stage == Stage::Embedding && name && path && copyText(name, tree.socketName, sizeof tree.socketName) &&
        copyText(path, tree.socketPath, sizeof tree.socketPath)) {
        stage = Stage::Registered;
        retryDelay = RETRY_FIRST_MS;
        registryAnswers = true;
        takeAnnouncement();  // what was done while nobody listened is not news
        announcedShown = displayText(false);
        announcedDetails = spokenDetails();
        heardKnown = false;
        selectKeyReleases(true);
        countListeners();
        if (tree.focused) announceFocus();
    }
    // Else no registry yet: it is embedded into when it appears.
    if (reply) dbus->dbus_message_unref(reply);
}

void embed() {
    DBusMessage* message = methodCall(REGISTRY, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Socket", "Embed");
    if (message) {
        char root[48];
        atspiPath(ATSPI_ROOT, root);
        MessageWriter out(*dbus, message);
        out.reference(tree.uniqueName, root);
    }
    stage = Stage::Embedding;
    call(access.connection, message, embedded);
}

void passAllHeld();
bool accessLost = false;

DBusHandlerResult answerCall(DBusConnection*, DBusMessage* message, void*) { return answerAtspiCall(tree, message); }

DBusHandlerResult accessMessage(DBusConnection*, DBusMessage* message, void*) {
    const char* name = nullptr;
    const char* owner = nullptr;
    if (dbus->dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        accessLost = true;
    } else if (nameOwnerChange(message, name, owner) && std::strcmp(name, REGISTRY) == 0 && stage >= Stage::Embedding) {
        // A registry that ended knows nobody; its successor is told about this program again.
        keystrokeListeners = 0;
        passAllHeld();
        if (*owner) {
            embed();
        } else {
            stage = Stage::Embedding;
        }
    } else if ((dbus->dbus_message_is_signal(message, DEVICE_LISTENER, "KeystrokeListenerRegistered") ||
                dbus->dbus_message_is_signal(message, DEVICE_LISTENER, "KeystrokeListenerDeregistered")) &&
               stage == Stage::Registered) {
        countListeners();
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

// The accessibility bus said who we are: the registry can now embed our root under its own.
void greeted(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    const char* name = isReturn(reply) ? stringArgument(reply) : nullptr;
    if (stage == Stage::Greeting && name && copyText(name, tree.uniqueName, sizeof tree.uniqueName)) {
        dbus->dbus_bus_set_unique_name(access.connection, name);
        dbus->dbus_bus_add_match(access.connection,
                                 "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                 "member='NameOwnerChanged',arg0='org.a11y.atspi.Registry'",
                                 nullptr);
        dbus->dbus_bus_add_match(access.connection,
                                 "type='signal',sender='org.a11y.atspi.Registry',"
                                 "interface='org.a11y.atspi.DeviceEventListener'",
                                 nullptr);
        embed();
    } else if (stage == Stage::Greeting) {
        accessLost = true;
    }
    if (reply) dbus->dbus_message_unref(reply);
}

void accessConnected() {
    static const DBusObjectPathVTable objects = {nullptr, answerCall, nullptr, nullptr, nullptr, nullptr};
    tree.connection = access.connection;
    stage = Stage::Greeting;
    if (!dbus->dbus_connection_try_register_fallback(access.connection, "/org/a11y/atspi", &objects, nullptr,
                                                     nullptr) ||
        !dbus->dbus_connection_add_filter(access.connection, accessMessage, nullptr, nullptr) ||
        !call(access.connection, hello(), greeted)) {
        accessLost = true;
    }
}

void addressFound(DBusPendingCall* pending, void*) {
    DBusMessage* reply = takeReply(pending);
    const char* address = isReturn(reply) ? stringArgument(reply) : nullptr;
    if (stage == Stage::AskingAddress) {
        if (localAddress(address) && startConnecting(access, address)) {
            stage = Stage::Connecting;
        } else {
            accessLost = true;
        }
    }
    if (reply) dbus->dbus_message_unref(reply);
}

// From the first join on, the window's focus and whether it is shown are followed for the screen reader.
// Not before: where no screen reader is wanted, a change of focus costs the program nothing.
void watchWindow() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(tree.display, tree.window, &attributes)) {
        XSelectInput(tree.display, tree.window, attributes.your_event_mask | FocusChangeMask);
        tree.shown = attributes.map_state == IsViewable;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(tree.display, &focus, &revert);
    tree.focused = focus == tree.window;
}

void join() {
    watchWindow();
    accessLost = false;
    if (explicitAddress[0]) {
        stage = startConnecting(access, explicitAddress) ? Stage::Connecting : Stage::Off;
        if (stage == Stage::Off) accessLost = true;
        return;
    }
    stage = Stage::AskingAddress;
    if (!call(session.connection, launcherCall("org.a11y.Bus", "GetAddress"), addressFound)) accessLost = true;
}

void leave() {
    if (stage == Stage::Registered) selectKeyReleases(false);
    closeBus(access);
    tree.connection = nullptr;
    stage = Stage::Off;
    keystrokeListeners = 0;
    retryAt = 0;
    accessLost = false;
    passAllHeld();
}

// The accessibility bus went away or would not have us: left, and tried again later while it is wanted.
void accessFailed() {
    leave();
    if (!wanted()) return;
    retryAt = nowMs() + retryDelay;
    retryDelay = retryDelay * 2 > RETRY_LAST_MS ? RETRY_LAST_MS : retryDelay * 2;
}

// ---- Keys to the screen reader.

enum class Verdict : std::uint8_t { Asking, Pass, Drop };
struct Held {
    XEvent event;
    Verdict verdict;
    unsigned question;  // what the answer names
    long long askedAt;
};
Held held[HOLD_LIMIT];
int heldFirst = 0, heldCount = 0;
unsigned lastQuestion = 0;

Held& heldAt(int i) { return held[(heldFirst + i) % HOLD_LIMIT]; }

bool askingAboutKeys() { return stage == Stage::Registered && keystrokeListeners > 0 && registryAnswers; }

void passAllHeld() {
    for (int i = 0; i < heldCount; ++i) {
        if (heldAt(i).verdict == Verdict::Asking) heldAt(i).verdict = Verdict::Pass;
    }
}

void keyAnswered(DBusPendingCall* pending, void* data) {
    DBusMessage* reply = takeReply(pending);
    registryAnswers = true;
    dbus_bool_t consumed = FALSE;
    if (isReturn(reply) && dbus->dbus_message_has_signature(reply, "b")) {
        DBusMessageIter arguments;
        dbus->dbus_message_iter_init(reply, &arguments);
        dbus->dbus_message_iter_get_basic(&arguments, &consumed);
    }
    const auto question = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data));
    for (int i = 0; i < heldCount; ++i) {
        Held& entry = heldAt(i);
        if (entry.verdict == Verdict::Asking && entry.question == question) {
            entry.verdict = consumed ? Verdict::Drop : Verdict::Pass;
        }
    }
    if (reply) dbus->dbus_message_unref(reply);
}

// The key as GTK's bridge describes it: (type, keysym, keycode, modifiers, time, text, whether it is text).
// The text is the character typed, in UTF-8; a key that types none has "", which Orca reads as the keysym's
// name.
DBusMessage* keyMessage(const XKeyEvent& key) {
    XKeyEvent copy = key;
    char typed[8];
    KeySym keysym = NoSymbol;
    const int count = XLookupString(&copy, typed, sizeof typed, &keysym, nullptr);
    // Latin-1 keysyms are their characters, Unicode keysyms theirs plus 0x1000000; a keypad key with Num
    // Lock on types the character XLookupString gives.
    unsigned long code = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        code = keysym;
    } else if (keysym >= 0x10000A0 && keysym <= 0x110FFFF && !(keysym >= 0x100D800 && keysym <= 0x100DFFF)) {
        code = keysym - 0x1000000;
    } else if (count == 1 && typed[0] >= 0x20 && typed[0] <= 0x7E) {
        code = static_cast<unsigned char>(typed[0]);
    }
    char text[5] = "";
    if (code >= 0x10000) {
        text[0] = static_cast<char>(0xF0 | (code >> 18));
        text[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[3] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code >= 0x800) {
        text[0] = static_cast<char>(0xE0 | (code >> 12));
        text[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code >= 0x80) {
        text[0] = static_cast<char>(0xC0 | (code >> 6));
        text[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code) {
        text[0] = static_cast<char>(code);
    }
    const bool isText = code != 0;
    DBusMessage* message = methodCall(REGISTRY, DEC_PATH, DEC, "NotifyListenersSync");
    if (!message) return nullptr;
    MessageWriter out(*dbus, message);
    out.open(DBUS_TYPE_STRUCT, nullptr);
    out.uint32(key.type == KeyPress ? 0 : 1);  // a press, a release
    out.int32(static_cast<int>(keysym & 0x7FFFFFFF));
    out.int16(static_cast<int>(key.keycode & 0x7FFF));
    out.int16(static_cast<int>(key.state & 0x7FFF));
    out.int32(static_cast<int>(key.time & 0x7FFFFFFF));
    out.string(text);
    out.boolean(isText);
    out.close();
    return message;
}

}  // namespace

bool atspiTakeInput(const XEvent& event, void (*handle)(XEvent&)) {
    if (event.type == KeyRelease) {
        // A release types nothing: the screen reader hears it, and its answer does not matter.
        if (askingAboutKeys()) {
            if (DBusMessage* message = keyMessage(event.xkey)) {
                dbus->dbus_message_set_no_reply(message, TRUE);
                dbus->dbus_connection_send(access.connection, message, nullptr);
                dbus->dbus_message_unref(message);
            }
        }
        return true;
    }
    const bool asking = event.type == KeyPress && askingAboutKeys();
    if (heldCount == 0 && !asking) return false;
    while (heldCount == HOLD_LIMIT) {
        Held& oldest = heldAt(0);
        heldFirst = (heldFirst + 1) % HOLD_LIMIT;
        --heldCount;
        if (oldest.verdict != Verdict::Drop) handle(oldest.event);
    }
    Held& entry = heldAt(heldCount++);
    entry.event = event;
    entry.verdict = Verdict::Pass;  // a press of the pointer only keeps its place behind the keys
    if (asking) {
        entry.question = ++lastQuestion;
        entry.askedAt = nowMs();
        if (call(access.connection, keyMessage(event.xkey), keyAnswered,
                 reinterpret_cast<void*>(static_cast<std::uintptr_t>(entry.question)))) {
            entry.verdict = Verdict::Asking;
        }
    }
    return true;
}

void atspiReleaseInput(void (*handle)(XEvent&)) {
    while (heldCount > 0 && heldAt(0).verdict != Verdict::Asking) {
        Held& oldest = heldAt(0);
        heldFirst = (heldFirst + 1) % HOLD_LIMIT;
        --heldCount;
        if (oldest.verdict == Verdict::Pass) handle(oldest.event);
    }
}

void startAtspiBridge(Display* display, Window window, int scale) {
    if (started) return;
    started = true;
    if (std::getenv("NO_AT_BRIDGE")) return;
    char sessionAddress[1024] = "";
    if (const char* named = std::getenv("AT_SPI_BUS_ADDRESS"); named && *named) {
        if (!localAddress(named) || !copyText(named, explicitAddress, sizeof explicitAddress)) return;
    } else if (!sessionBusAddress(sessionAddress, sizeof sessionAddress)) {
        return;
    }
    dbus = loadDbusLibrary();
    if (!dbus || !dbus->dbus_threads_init_default()) {
        dbus = nullptr;
        return;
    }

    tree.dbus = dbus;
    tree.display = display;
    tree.window = window;
    tree.scale = scale;
    if (explicitAddress[0]) {
        join();
    } else if (!startConnecting(session, sessionAddress)) {
        dbus = nullptr;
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
    heardKnown = false;
    announceFocus();
}

void atspiWindowShown(bool shown) {
    if (!dbus || shown == tree.shown) return;
    tree.shown = shown;
    announceShown();
}

void atspiAnnounce() {
    if (stage != Stage::Registered || !announcementWaiting()) return;
    const SpokenText said = takeAnnouncement();
    const DisplayText shown = displayText(false);
    const SpokenText name = spokenDisplay();
    if (std::strcmp(shown.text.data(), announcedShown.text.data()) != 0) {
        // The display's text is replaced as a whole; an empty text is neither deleted nor inserted. Orca 43
        // draws its braille line anew for each of these events, with some 40 calls back to this program
        // (tests/x11/atspi_orca_probe --calls counts them).
        if (announcedShown.length > 0) {
            emit(ATSPI_DISPLAY, EVENT_OBJECT, "TextChanged", "delete", 0, static_cast<int>(announcedShown.length),
                 announcedShown.text.data());
        }
        if (shown.length > 0) {
            emit(ATSPI_DISPLAY, EVENT_OBJECT, "TextChanged", "insert", 0, static_cast<int>(shown.length),
                 shown.text.data());
        }
        announcedShown = shown;
    }
    // What Orca 43 speaks is a change of the focused display's name, once it differs from the last it
    // heard: a name that is no text first makes it forget that one, so 0 + 5 = says "5" after "5". What is
    // said may be more than the name ("5, plus"); then the name is dropped again, and read anew when asked.
    // A name that differs from the last Orca heard needs nothing first: 5 + says "5, plus", then 3 says "3".
    if (!heardKnown || !tree.focused || std::strcmp(said.text.data(), heardName.text.data()) == 0) {
        emit(ATSPI_DISPLAY, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, nullptr);
    }
    emit(ATSPI_DISPLAY, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, said.text.data());
    heardName = said;
    if (std::strcmp(said.text.data(), name.text.data()) != 0) {
        emit(ATSPI_DISPLAY, EVENT_OBJECT, "PropertyChange", "accessible-name", 0, 0, nullptr);
        heardName = SpokenText{};
    }
    heardKnown = tree.focused;
    // The description (what is pending, the memory) is read when asked, never spoken on its own.
    const SpokenText details = spokenDetails();
    if (std::strcmp(details.text.data(), announcedDetails.text.data()) != 0) {
        emit(ATSPI_DISPLAY, EVENT_OBJECT, "PropertyChange", "accessible-description", 0, 0, nullptr);
        announcedDetails = details;
    }
}

void atspiPolled(const pollfd* fds) {
    if (!dbus) return;
    lastPoll.fds[0] = fds[0];
    lastPoll.fds[1] = fds[1];
    lastPoll.valid = true;
}

int serviceAtspiBridge(pollfd* fds) {
    for (int i = 0; i < ATSPI_POLL_COUNT; ++i) fds[i] = {-1, 0, 0};
    if (!dbus) return -1;
    const long long now = nowMs();
    DBusConnection* made = nullptr;
    if (connectingDone(session, made)) {
        if (made) {
            sessionConnected();
        } else {
            sessionLost = true;
        }
    }
    if (connectingDone(access, made) && stage == Stage::Connecting) {
        if (made) {
            accessConnected();
        } else {
            accessLost = true;
        }
    }
    if (retryAt && now >= retryAt) {
        retryAt = 0;
        if (wanted() && stage == Stage::Off) join();
    }
    // Reading and writing never wait here; libdbus may have read messages while writing, so what is queued is
    // dispatched whether or not the socket is readable now, unless the bus is not taking the answers.
    handleWatches({&session, &access}, lastPoll.valid ? lastPoll.fds : nullptr);
    lastPoll.valid = false;
    for (Bus* bus : {&session, &access}) {
        if (!bus->connection) continue;
        for (int budget = DISPATCH_BUDGET; budget > 0 && !congested(*bus) && tree.pressedKey < 0; --budget) {
            if (dbus->dbus_connection_dispatch(bus->connection) != DBUS_DISPATCH_DATA_REMAINS) break;
        }
        if (!dbus->dbus_connection_get_is_connected(bus->connection)) {
            (bus == &session ? sessionLost : accessLost) = true;
        }
    }
    if (tree.pressedKey >= 0) {
        // The answer has been sent (libdbus writes at once what the socket takes); now the key works as a
        // click on it would.
        handleWatches({&access});
        const int key = tree.pressedKey;
        tree.pressedKey = -1;
        pressAccessibleKey(key);
    }
    if (sessionLost) {
        // Nothing more can be learnt: the bridge ends.
        sessionLost = false;
        statusEnabled = statusScreenReader = false;
        closeBus(session);
        if (!explicitAddress[0]) leave();
    }
    if (accessLost) accessFailed();

    // A wait for the screen reader's verdict that ran out lets every held key through.
    long long wake = -1;
    for (int i = 0; i < heldCount; ++i) {
        const Held& entry = heldAt(i);
        if (entry.verdict != Verdict::Asking) continue;
        if (now - entry.askedAt >= KEY_ANSWER_LIMIT_MS) {
            registryAnswers = false;
            passAllHeld();
            break;
        }
        wake = entry.askedAt + KEY_ANSWER_LIMIT_MS;
        break;
    }
    for (const long long at : {session.connecting ? session.connectDeadline : 0LL,
                               access.connecting ? access.connectDeadline : 0LL, retryAt}) {
        if (at && (wake < 0 || at < wake)) wake = at;
    }
    fds[0] = watchedSocket(session);
    fds[1] = watchedSocket(access);
    if (Connector* connecting = session.connecting ? session.connecting : access.connecting) {
        fds[2] = {connecting->wake[0], POLLIN, 0};
    }
    bool more = false;
    for (Bus* bus : {&session, &access}) {
        more = more || (bus->connection && !congested(*bus) &&
                        dbus->dbus_connection_get_dispatch_status(bus->connection) == DBUS_DISPATCH_DATA_REMAINS);
    }
    // Input whose answer came is handled before the loop sleeps.
    if (more || (heldCount > 0 && heldAt(0).verdict != Verdict::Asking)) return 0;
    return wake < 0 ? -1 : static_cast<int>(wake > now ? wake - now : 0);
}

void stopAtspiBridge() {
    if (!dbus) return;
    leave();
    closeBus(session);
}

}  // namespace zifferon
