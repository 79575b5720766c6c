// The accessible tree as AT-SPI2 objects: the application root, the frame "Zifferon", the display (a status
// bar whose name is the spoken text and whose Text is the shown text) and the 40 keys (push buttons with the
// action "click"), each at an object path of its own, and the answers to what a client asks of them. It sends
// only replies; connecting, registering and the events are the bridge's (atspi_bridge.h).
#pragma once

#include <X11/Xlib.h>

#include "dbus_library.h"

namespace zifferon {

// The objects, numbered as their paths are: the root, then /org/a11y/atspi/accessible/1, 2, 3...
enum AtspiObject : int { ATSPI_ROOT = 0, ATSPI_FRAME = 1, ATSPI_DISPLAY = 2, ATSPI_FIRST_KEY = 3 };

struct AtspiTree {
    const DbusLibrary* dbus = nullptr;
    DBusConnection* connection = nullptr;
    char uniqueName[256] = "";                        // ours on the accessibility bus
    char socketName[256] = "", socketPath[256] = "";  // the registry's root, the root's parent
    Display* display = nullptr;
    Window window = None;
    int scale = 1;
    bool focused = false;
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

// Answers a method call on the tree's paths, or leaves it to libdbus (which answers unknown methods).
DBusHandlerResult answerAtspiCall(AtspiTree& tree, DBusMessage* message);

}  // namespace zifferon
