// An accessibility bus of the test's own that is nothing but the other end of the program's socket: it
// authenticates the program, answers Hello and AddMatch as the bus does and Embed and GetKeystrokeListeners
// as the registry does (no screen reader listens to keys), and sends the test's calls. Every byte goes
// through the test's hands: it writes only when told, reads only when told, and says how much of what it
// wrote the program has not read yet, so that a test can see the program stop reading. Messages are made
// and read with libdbus; the socket and the authentication are this peer's own. It judges nothing.
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace zifferon::atspi {

using std::chrono::milliseconds;

class AtspiPeer {
public:
    AtspiPeer();  // listening on a socket in /tmp
    ~AtspiPeer();
    AtspiPeer(const AtspiPeer&) = delete;
    AtspiPeer& operator=(const AtspiPeer&) = delete;

    // The address to give the program as AT_SPI_BUS_ADDRESS.
    std::string address() const { return "unix:path=" + path_; }
    // The program's name on this bus, as Hello tells it.
    static constexpr char PROGRAM_NAME[] = ":1.1";

    // Accepts the program's connection and answers it until it has registered (it asks for the keystroke
    // listeners once it is embedded); false when that does not happen within the deadline.
    bool acceptRegistration(milliseconds deadline);

    // Puts a call to the program in line to be written (given its serial, which is returned); nothing is
    // written yet.
    std::uint32_t queue(DBusMessage* call);
    // Writes what is in line, each message with a write of its own, as far as the socket takes it now,
    // reading nothing.
    enum class Written { All, Full, Closed };
    Written write();
    // Bytes written that the program has not read yet.
    long unread() const;
    // Writes what is in line and reads, answering the bus's and the registry's calls, until done() holds;
    // false when the connection ended or the deadline passed first.
    bool pump(const std::function<bool()>& done, milliseconds deadline);

    // The answers to the test's calls that have come, by the call's serial: replies and errors each.
    int replies(std::uint32_t serial) const;
    int errors(std::uint32_t serial) const;
    int answers() const { return answerCount_; }
    // The last answer to a call of the test's, and its size on the wire; the peer keeps it.
    DBusMessage* lastAnswer() const { return lastAnswer_; }
    int lastAnswerBytes() const { return lastAnswerBytes_; }
    int hellos() const { return hellos_; }
    bool connected() const { return connection_ >= 0; }

private:
    bool authenticate(std::chrono::steady_clock::time_point end);
    bool readSome();
    bool readMessages();  // those whole in input_
    void handle(DBusMessage* message, int bytes);
    void reply(DBusMessage* answer);

    std::string path_;
    int listener_ = -1, connection_ = -1;
    std::string input_;               // read, not yet a whole message
    std::deque<std::string> output_;  // marshalled messages in line
    std::size_t outputOffset_ = 0;    // how much of the first one went out
    std::uint32_t serial_ = 0;
    std::map<std::uint32_t, int> replies_, errors_;
    int answerCount_ = 0, hellos_ = 0;
    bool registered_ = false;
    DBusMessage* lastAnswer_ = nullptr;
    int lastAnswerBytes_ = 0;
};

}  // namespace zifferon::atspi
