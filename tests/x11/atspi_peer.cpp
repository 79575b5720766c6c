#include "atspi_peer.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zifferon::atspi {

using Clock = std::chrono::steady_clock;

namespace {

int leftMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for events on fd until the deadline; the events that came, 0 at the deadline.
short waitFor(int fd, short events, Clock::time_point end) {
    pollfd ready{fd, events, 0};
    for (;;) {
        const int got = poll(&ready, 1, leftMs(end));
        if (got > 0) return ready.revents;
        if (got == 0 || errno != EINTR) return 0;
    }
}

}  // namespace

AtspiPeer::AtspiPeer() {
    path_ = "/tmp/zifferon-peer-bus-" + std::to_string(getpid()) + "-" +
            std::to_string(Clock::now().time_since_epoch().count() % 1000000);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    unlink(path_.c_str());
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0) {
        throw std::runtime_error("the peer bus cannot listen on " + path_);
    }
}

AtspiPeer::~AtspiPeer() {
    if (lastAnswer_) dbus_message_unref(lastAnswer_);
    if (connection_ >= 0) close(connection_);
    close(listener_);
    unlink(path_.c_str());
}

bool AtspiPeer::acceptRegistration(milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    if (!(waitFor(listener_, POLLIN, end) & POLLIN)) return false;
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection_ < 0 || !authenticate(end) || !readMessages()) return false;
    return pump([&] { return registered_; }, milliseconds(leftMs(end)));
}

// The server's side of D-Bus's authentication, for the one mechanism a local client offers first: a NUL,
// then "AUTH EXTERNAL <uid in hex>" answered with OK and the server's id, then perhaps "NEGOTIATE_UNIX_FD"
// (refused: nothing here passes descriptors), then "BEGIN", after which the messages start.
bool AtspiPeer::authenticate(Clock::time_point end) {
    bool sawNul = false;
    for (;;) {
        std::size_t newline;
        while ((newline = input_.find("\r\n")) != std::string::npos) {
            std::string line = input_.substr(0, newline);
            input_.erase(0, newline + 2);
            if (!sawNul) {
                if (line.empty() || line[0] != '\0') return false;
                line.erase(0, 1);
                sawNul = true;
            }
            std::string answer;
            if (line.rfind("AUTH EXTERNAL", 0) == 0) {
                answer = line == "AUTH EXTERNAL" ? "DATA\r\n" : "OK 5a69666665726f6e20706565722062\r\n";
            } else if (line.rfind("DATA", 0) == 0) {
                answer = "OK 5a69666665726f6e20706565722062\r\n";
            } else if (line == "NEGOTIATE_UNIX_FD") {
                answer = "ERROR\r\n";
            } else if (line == "BEGIN") {
                return true;
            } else {
                answer = "REJECTED EXTERNAL\r\n";
            }
            if (send(connection_, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) {
                return false;
            }
        }
        if (!(waitFor(connection_, POLLIN, end) & (POLLIN | POLLHUP))) return false;
        char block[4096];
        const ssize_t got = recv(connection_, block, sizeof block, 0);
        if (got <= 0) return false;
        input_.append(block, static_cast<std::size_t>(got));
    }
}

std::uint32_t AtspiPeer::queue(DBusMessage* call) {
    dbus_message_set_serial(call, ++serial_);
    char* bytes = nullptr;
    int length = 0;
    if (!dbus_message_marshal(call, &bytes, &length)) throw std::runtime_error("libdbus cannot marshal a message");
    output_.emplace_back(bytes, static_cast<std::size_t>(length));
    dbus_free(bytes);
    return serial_;
}

void AtspiPeer::reply(DBusMessage* answer) {
    if (!answer) return;
    queue(answer);
    dbus_message_unref(answer);
}

AtspiPeer::Written AtspiPeer::write() {
    while (!output_.empty()) {
        if (connection_ < 0) return Written::Closed;
        const std::string& first = output_.front();
        const ssize_t wrote =
            send(connection_, first.data() + outputOffset_, first.size() - outputOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return Written::Full;
            close(connection_);
            connection_ = -1;
            return Written::Closed;
        }
        outputOffset_ += static_cast<std::size_t>(wrote);
        if (outputOffset_ == first.size()) {
            output_.pop_front();
            outputOffset_ = 0;
        }
    }
    return connection_ < 0 ? Written::Closed : Written::All;
}

long AtspiPeer::unread() const {
    int queued = 0;
    if (connection_ < 0 || ioctl(connection_, SIOCOUTQ, &queued) != 0) return -1;
    return queued;
}

bool AtspiPeer::readSome() {
    char block[65536];
    const ssize_t got = recv(connection_, block, sizeof block, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (got <= 0) {
        close(connection_);
        connection_ = -1;
        return false;
    }
    input_.append(block, static_cast<std::size_t>(got));
    return readMessages();
}

bool AtspiPeer::readMessages() {
    while (input_.size() >= 16) {
        const int needed = dbus_message_demarshal_bytes_needed(input_.data(), static_cast<int>(input_.size()));
        if (needed <= 0) return false;  // no D-Bus message
        if (input_.size() < static_cast<std::size_t>(needed)) break;
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* message = dbus_message_demarshal(input_.data(), needed, &error);
        dbus_error_free(&error);
        input_.erase(0, static_cast<std::size_t>(needed));
        if (!message) return false;
        handle(message, needed);
        dbus_message_unref(message);
    }
    return true;
}

void AtspiPeer::handle(DBusMessage* message, int bytes) {
    switch (dbus_message_get_type(message)) {
    case DBUS_MESSAGE_TYPE_METHOD_RETURN:
    case DBUS_MESSAGE_TYPE_ERROR: {
        const std::uint32_t serial = dbus_message_get_reply_serial(message);
        const bool error = dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_ERROR;
        ++(error ? errors_ : replies_)[serial];
        ++answerCount_;
        if (lastAnswer_) dbus_message_unref(lastAnswer_);
        lastAnswer_ = dbus_message_ref(message);
        lastAnswerBytes_ = bytes;
        return;
    }
    case DBUS_MESSAGE_TYPE_METHOD_CALL: break;
    default: return;  // the program's events
    }
    if (dbus_message_get_no_reply(message)) return;
    const char* member = dbus_message_get_member(message);
    const std::string name = member ? member : "";
    if (name == "Hello") {
        ++hellos_;
        DBusMessage* answer = dbus_message_new_method_return(message);
        const char* unique = PROGRAM_NAME;
        dbus_message_append_args(answer, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID);
        reply(answer);
    } else if (name == "AddMatch" || name == "RemoveMatch") {
        reply(dbus_message_new_method_return(message));
    } else if (name == "Embed") {
        // The registry's root, which becomes the program's root's parent.
        DBusMessage* answer = dbus_message_new_method_return(message);
        DBusMessageIter arguments, socket;
        const char* registry = ":1.0";
        const char* root = "/org/a11y/atspi/accessible/root";
        dbus_message_iter_init_append(answer, &arguments);
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_STRUCT, nullptr, &socket);
        dbus_message_iter_append_basic(&socket, DBUS_TYPE_STRING, &registry);
        dbus_message_iter_append_basic(&socket, DBUS_TYPE_OBJECT_PATH, &root);
        dbus_message_iter_close_container(&arguments, &socket);
        reply(answer);
    } else if (name == "GetKeystrokeListeners") {
        DBusMessage* answer = dbus_message_new_method_return(message);
        DBusMessageIter arguments, listeners;
        dbus_message_iter_init_append(answer, &arguments);
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "(souua(iisi)u(bbb))", &listeners);
        dbus_message_iter_close_container(&arguments, &listeners);
        reply(answer);
        registered_ = true;
    } else {
        reply(dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "the peer bus does not know it"));
    }
}

bool AtspiPeer::pump(const std::function<bool()>& done, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (connection_ < 0 || write() == Written::Closed) return false;
        const short events = static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT));
        const short ready = waitFor(connection_, events, end);
        if (!ready) return done();
        if ((ready & (POLLIN | POLLHUP | POLLERR)) && !readSome()) return done();
    }
}

int AtspiPeer::replies(std::uint32_t serial) const {
    const auto found = replies_.find(serial);
    return found == replies_.end() ? 0 : found->second;
}

int AtspiPeer::errors(std::uint32_t serial) const {
    const auto found = errors_.find(serial);
    return found == errors_.end() ? 0 : found->second;
}

}  // namespace zifferon::atspi
