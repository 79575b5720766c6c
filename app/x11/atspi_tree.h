// The accessible tree as AT-SPI2 objects: the application root, the frame "Zifferon", the display (a status
// bar whose name is the spoken text, whose description is what is pending and the memory, and whose Text is
// the shown text) and the 40 keys (push buttons with the action "click"), each at an object path of its own,
// and the answers to what a client asks of them, with the introspection data of every path. It sends only
// replies; connecting, registering and the events are the bridge's (atspi_bridge.h). A call is answered from
// the message alone, so a test can hand it any message libdbus can hold.
#pragma once

#include <X11/Xlib.h>

#include "dbus_library.h"

namespace zifferon {

// The objects, numbered as their paths are: the root, then /org/a11y/atspi/accessible/1, 2, 3...
enum AtspiObject : int { ATSPI_ROOT = 0, ATSPI_FRAME = 1, ATSPI_DISPLAY = 2, ATSPI_FIRST_KEY = 3 };
inline constexpr int ATSPI_OBJECT_COUNT = ATSPI_FIRST_KEY + 40;

// AT-SPI2's state numbers that the bridge announces changes of.
inline constexpr unsigned ATSPI_STATE_SHOWING = 25, ATSPI_STATE_VISIBLE = 30;

struct AtspiTree {
    const DbusLibrary* dbus = nullptr;
    DBusConnection* connection = nullptr;
    char uniqueName[256] = "";                        // ours on the accessibility bus
    char socketName[256] = "", socketPath[256] = "";  // the registry's root, the root's parent
    Display* display = nullptr;                       // none: positions are the window's, from (0, 0)
    Window window = None;
    int scale = 1;
    bool focused = false;
    bool shown = true;      // mapped, not minimised
    int applicationId = 0;  // what the registry gave the root
    int pressedKey = -1;    // a DoAction answered, its press still to come
};

// The object path of object, written into path (at least 48 bytes).
void atspiPath(int object, char* path);

// Appends D-Bus values to a message, one container level at a time.
class MessageWriter {
public:
    MessageWriter(const DbusLibrary& dbus, DBusMessage* message);
    void string(const char* value);
    void objectPath(const char* value);
    void int16(int value);
    void int32(int value);
    void uint32(unsigned value);
    void boolean(bool value);
    void real(double value);
    // (so): a bus name and an object path; this program's object when name is our own.
    void reference(const char* name, const char* path);
    void open(int type, const char* signature);  // struct and dict entries take a null signature
    void close();

private:
    const DbusLibrary& dbus_;
    DBusMessageIter stack_[8];
    int depth_ = 0;
};

// The answer to a method call on the tree's paths (the caller sends and unrefs it), or nullptr for a message
// that is no call of ours, which libdbus then answers as an unknown method. A call of a known method with
// other arguments than its own gets InvalidArgs, a call on a path that holds no object UnknownObject.
DBusMessage* atspiReply(AtspiTree& tree, DBusMessage* message);

// atspiReply, sent on the tree's connection.
DBusHandlerResult answerAtspiCall(AtspiTree& tree, DBusMessage* message);

}  // namespace zifferon
