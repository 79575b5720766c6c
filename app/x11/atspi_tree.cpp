#include "atspi_tree.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell.h"

namespace zifferon {

namespace {

constexpr int OBJECT_COUNT = ATSPI_OBJECT_COUNT;
static_assert(OBJECT_COUNT == ATSPI_FIRST_KEY + ACCESSIBLE_KEY_COUNT);
constexpr char BRIDGE_PATH[] = "/org/a11y/atspi";
constexpr char OBJECTS_PATH[] = "/org/a11y/atspi/accessible";
constexpr char ROOT_PATH[] = "/org/a11y/atspi/accessible/root";
constexpr char OBJECT_PREFIX[] = "/org/a11y/atspi/accessible/";
constexpr char CACHE_PATH[] = "/org/a11y/atspi/cache";
constexpr char NULL_PATH[] = "/org/a11y/atspi/null";

constexpr char ACCESSIBLE[] = "org.a11y.atspi.Accessible";
constexpr char APPLICATION[] = "org.a11y.atspi.Application";
constexpr char COMPONENT[] = "org.a11y.atspi.Component";
constexpr char ACTION[] = "org.a11y.atspi.Action";
constexpr char TEXT[] = "org.a11y.atspi.Text";
constexpr char CACHE[] = "org.a11y.atspi.Cache";
constexpr char PROPERTIES[] = "org.freedesktop.DBus.Properties";
constexpr char INTROSPECTABLE[] = "org.freedesktop.DBus.Introspectable";

constexpr char ACTION_NAME[] = "click";

// AT-SPI2's role numbers.
constexpr unsigned ROLE_FRAME = 23, ROLE_PUSH_BUTTON = 43, ROLE_STATUS_BAR = 54, ROLE_APPLICATION = 75;
// And its state numbers, bits of a 64-bit set.
constexpr unsigned STATE_ACTIVE = 1, STATE_ENABLED = 8, STATE_FOCUSABLE = 11, STATE_FOCUSED = 12, STATE_SENSITIVE = 24,
                   STATE_SHOWING = ATSPI_STATE_SHOWING, STATE_SINGLE_LINE = 26, STATE_VISIBLE = ATSPI_STATE_VISIBLE,
                   STATE_READ_ONLY = 43;
// Coordinates relative to the screen, to the window, to the parent.
constexpr unsigned COORDS_SCREEN = 0;
constexpr unsigned TEXT_BOUNDARY_CHAR = 0;

bool isKey(int object) { return object >= ATSPI_FIRST_KEY && object < OBJECT_COUNT; }
// The index is not checked, so object must be one that passes isKey. The default branches below
// come here with numbers that objectAt has bounded or that GetItems counts up to OBJECT_COUNT.
const AccessibleKey& keyOf(int object) { return ACCESSIBLE_KEYS[static_cast<std::size_t>(object - ATSPI_FIRST_KEY)]; }

// The object at path, or -1. Only the paths atspiPath writes count: /org/a11y/atspi/accessible/42 is object
// 42, while .../042 and .../0 are no object at all.
int objectAt(const char* path) {
    if (std::strcmp(path, ROOT_PATH) == 0) return ATSPI_ROOT;
    const std::size_t prefix = sizeof OBJECT_PREFIX - 1;
    if (std::strncmp(path, OBJECT_PREFIX, prefix) != 0) return -1;
    const char* digit = path + prefix;
    if (*digit < '1' || *digit > '9') return -1;
    int number = 0;
    for (; *digit; ++digit) {
        if (*digit < '0' || *digit > '9' || number > OBJECT_COUNT) return -1;
        number = number * 10 + (*digit - '0');
    }
    return number >= ATSPI_FRAME && number < OBJECT_COUNT ? number : -1;
}

unsigned roleOf(int object) {
    switch (object) {
    case ATSPI_ROOT: return ROLE_APPLICATION;
    case ATSPI_FRAME: return ROLE_FRAME;
    case ATSPI_DISPLAY: return ROLE_STATUS_BAR;
    default: return ROLE_PUSH_BUTTON;
    }
}

// Has to agree with roleOf, since a client may ask for the number or for the words.
const char* roleNameOf(int object) {
    switch (object) {
    case ATSPI_ROOT: return "application";
    case ATSPI_FRAME: return "frame";
    case ATSPI_DISPLAY: return "status bar";
    default: return "push button";
    }
}

int parentOf(int object) {
    if (object == ATSPI_ROOT) return -1;
    return object == ATSPI_FRAME ? ATSPI_ROOT : ATSPI_FRAME;
}

// The frame's children are the display and then the keys, hence the 1. childOf and indexInParentOf
// count in the same order, so the three must change together.
int childCountOf(int object) {
    if (object == ATSPI_ROOT) return 1;
    return object == ATSPI_FRAME ? 1 + ACCESSIBLE_KEY_COUNT : 0;
}

// The object's index-th child, or -1.
int childOf(int object, int index) {
    if (index < 0 || index >= childCountOf(object)) return -1;
    // Index 0 is the display and index 3 the third key, which needs the keys to be numbered
    // straight after the display. indexInParentOf undoes this by subtraction.
    return object == ATSPI_ROOT ? ATSPI_FRAME : ATSPI_DISPLAY + index;
}

int indexInParentOf(int object) {
    if (object == ATSPI_ROOT) return -1;
    return object == ATSPI_FRAME ? 0 : object - ATSPI_DISPLAY;
}

struct Name {
    SpokenText spoken;  // the display's, which changes
    const char* text;
};

// The display's description: what is pending and the memory ("pending and; memory 15"), often nothing.
Name descriptionOf(int object) {
    Name description{};
    if (object == ATSPI_DISPLAY) {
        description.spoken = spokenDetails();
        description.text = description.spoken.text.data();
    } else {
        description.text = isKey(object) ? keyOf(object).description : "";
    }
    return description;
}

Name nameOf(int object) {
    Name name{};
    switch (object) {
    case ATSPI_ROOT: name.text = "zifferon"; break;
    case ATSPI_FRAME: name.text = "Zifferon"; break;
    case ATSPI_DISPLAY:
        name.spoken = spokenDisplay();
        name.text = name.spoken.text.data();
        break;
    default: name.text = keyOf(object).name; break;
    }
    return name;
}

// A state's number picks one bit in two words, the low word first: STATE_READ_ONLY, 43, is word 43
// / 32 = 1, bit 43 % 32 = 11. Numbers must stay below 64.
struct States {
    unsigned words[2] = {0, 0};
    void add(unsigned state) { words[state / 32] |= 1u << (state % 32); }
};

States statesOf(const AtspiTree& tree, int object) {
    States states;
    if (object == ATSPI_ROOT) return states;
    for (const unsigned state : {STATE_ENABLED, STATE_SENSITIVE}) states.add(state);
    // A minimised window is neither showing nor visible, and nor is anything in it.
    if (tree.shown) {
        states.add(STATE_SHOWING);
        states.add(STATE_VISIBLE);
    }
    if (object == ATSPI_FRAME && tree.focused) states.add(STATE_ACTIVE);
    if (object == ATSPI_DISPLAY) {
        // The display is where the focus is while the window has it: the keys are worked by their
        // characters or by name, never by moving a focus over them.
        for (const unsigned state : {STATE_FOCUSABLE, STATE_SINGLE_LINE, STATE_READ_ONLY}) states.add(state);
        if (tree.focused) states.add(STATE_FOCUSED);
    }
    return states;
}

// Entries of names from count on are null, so a loop must stop at count.
struct Interfaces {
    const char* names[4];
    int count;
};

// This list serves twice: clients see it in GetInterfaces and in the cache, and hasInterface uses
// it to decide which calls and properties are let through. An interface added here also needs its
// branch in answerAtspiCall, and its properties in propertiesOf and writeProperty.
Interfaces interfacesOf(int object) {
    switch (object) {
    case ATSPI_ROOT: return {{ACCESSIBLE, APPLICATION}, 2};
    case ATSPI_FRAME: return {{ACCESSIBLE, COMPONENT}, 2};
    case ATSPI_DISPLAY: return {{ACCESSIBLE, COMPONENT, TEXT}, 3};
    default: return {{ACCESSIBLE, COMPONENT, ACTION}, 3};
    }
}

bool hasInterface(int object, const char* interface) {
    const Interfaces interfaces = interfacesOf(object);
    for (int i = 0; i < interfaces.count; ++i) {
        if (std::strcmp(interfaces.names[i], interface) == 0) return true;
    }
    return false;
}

// The key's binding as an accelerator in AT-SPI's "mnemonic;path;accelerator" form, by X keysym name.
void keyBindingOf(int object, char* out, std::size_t size) {
    const PressedKey& press = keyOf(object).binding;
    KeySym keysym = NoSymbol;
    switch (press.key) {
    case Key::Character: keysym = static_cast<KeySym>(press.character); break;  // Latin-1 keysyms are the codes
    case Key::BackSpace: keysym = XK_BackSpace; break;
    case Key::Tab: keysym = XK_Tab; break;
    case Key::Return: keysym = XK_Return; break;
    case Key::Escape: keysym = XK_Escape; break;
    case Key::Insert: keysym = XK_Insert; break;
    case Key::DeadCircumflex: keysym = XK_dead_circumflex; break;
    case Key::DeadTilde: keysym = XK_dead_tilde; break;
    }
    const char* name = XKeysymToString(keysym);
    // The first two of the three fields stay empty: a binding on '+' comes out as ";;plus", one on
    // Return as ";;Return". A keysym without a name leaves just ";;".
    std::snprintf(out, size, ";;%s", name ? name : "");
}

struct Extents {
    int x, y, width, height;
};

// The object on the screen (or in the window), its face rectangle times the scale.
Extents extentsOf(const AtspiTree& tree, int object, unsigned coordinates) {
    FaceRect face{0, 0, FACE_WIDTH, FACE_HEIGHT};
    if (object == ATSPI_DISPLAY) face = DISPLAY_FACE_RECT;
    if (isKey(object)) face = keyOf(object).face;
    int originX = 0, originY = 0;
    if (coordinates == COORDS_SCREEN && tree.display) {
        Window child;
        XTranslateCoordinates(tree.display, tree.window, DefaultRootWindow(tree.display), 0, 0, &originX, &originY,
                              &child);
    }
    return {originX + face.x * tree.scale, originY + face.y * tree.scale, face.width * tree.scale,
            face.height * tree.scale};
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: x = 120 with a
// width of 60 covers 120 to 179. Neighbours that touch therefore never both claim a pixel.
bool contains(const Extents& extents, int x, int y) {
    return x >= extents.x && y >= extents.y && x < extents.x + extents.width && y < extents.y + extents.height;
}

// The frame's child under a point, or -1.
int childAtPoint(const AtspiTree& tree, int object, int x, int y, unsigned coordinates) {
    if (object != ATSPI_FRAME) return -1;
    // Taken in the client's own kind of coordinates, so that subtracting its corner below leaves a
    // point within the window whichever kind was asked.
    const Extents frame = extentsOf(tree, ATSPI_FRAME, coordinates);
    if (!contains(frame, x, y)) return -1;
    const auto faceX = faceCoordinate(x - frame.x, tree.scale), faceY = faceCoordinate(y - frame.y, tree.scale);
    const int key = accessibleKeyAt(faceX, faceY);
    if (key >= 0) return ATSPI_FIRST_KEY + key;
    // Keys are tried before the display. A point in the frame but on neither gives -1, which
    // writeReference sends as the null reference.
    return contains(extentsOf(tree, ATSPI_DISPLAY, coordinates), x, y) ? ATSPI_DISPLAY : -1;
}

// A negative number, which childOf and childAtPoint return for "none", becomes the null reference,
// so their results can be passed on without a test.
void writeReference(const AtspiTree& tree, MessageWriter& out, int object) {
    if (object < 0) {
        out.reference("", NULL_PATH);
        return;
    }
    // atspiPath takes the buffer to be 48 bytes long.
    char path[48];
    atspiPath(object, path);
    out.reference(tree.uniqueName, path);
}

void writeParent(const AtspiTree& tree, MessageWriter& out, int object) {
    if (object == ATSPI_ROOT) {
        // The application's parent is none of the objects numbered here, so it comes from the
        // tree's socket fields. While socketPath is empty there is no parent to name, and the null
        // reference goes out.
        if (tree.socketPath[0]) {
            out.reference(tree.socketName, tree.socketPath);
        } else {
            out.reference("", NULL_PATH);
        }
        return;
    }
    writeReference(tree, out, parentOf(object));
}

// The array has two elements even when both are 0, as they are for the application.
void writeStates(const AtspiTree& tree, MessageWriter& out, int object) {
    const States states = statesOf(tree, object);
    out.open(DBUS_TYPE_ARRAY, "u");
    out.uint32(states.words[0]);
    out.uint32(states.words[1]);
    out.close();
}

void writeInterfaces(MessageWriter& out, int object) {
    const Interfaces interfaces = interfacesOf(object);
    out.open(DBUS_TYPE_ARRAY, "s");
    for (int i = 0; i < interfaces.count; ++i) out.string(interfaces.names[i]);
    out.close();
}

void writeEmptyAttributes(MessageWriter& out) {
    // The element type has to be given even though nothing is put in, since the signature is part
    // of the message.
    out.open(DBUS_TYPE_ARRAY, "{ss}");
    out.close();
}

// One cache item: ((so) object, (so) application, (so) parent, i index, i children, as, s name, u role,
// s description, au states).
void writeCacheItem(const AtspiTree& tree, MessageWriter& out, int object) {
    out.open(DBUS_TYPE_STRUCT, nullptr);
    writeReference(tree, out, object);
    writeReference(tree, out, ATSPI_ROOT);
    writeParent(tree, out, object);
    out.int32(indexInParentOf(object));
    out.int32(childCountOf(object));
    writeInterfaces(out, object);
    out.string(nameOf(object).text);
    out.uint32(roleOf(object));
    out.string(descriptionOf(object).text);
    writeStates(tree, out, object);
    out.close();
}

struct Property {
    const char* name;
    const char* type;
};

struct PropertyNames {
    Property properties[8];
    int count;
};

PropertyNames propertiesOf(const char* interface) {
    if (std::strcmp(interface, ACCESSIBLE) == 0) {
        return {{{"Name", "s"},
                 {"Description", "s"},
                 {"Parent", "(so)"},
                 {"ChildCount", "i"},
                 {"Locale", "s"},
                 {"AccessibleId", "s"},
                 {"HelpText", "s"}},
                7};
    }
    if (std::strcmp(interface, APPLICATION) == 0) {
        return {{{"ToolkitName", "s"},
                 {"Version", "s"},
                 {"ToolkitVersion", "s"},
                 {"AtspiVersion", "s"},
                 {"InterfaceVersion", "u"},
                 {"Id", "i"}},
                6};
    }
    if (std::strcmp(interface, ACTION) == 0) return {{{"NActions", "i"}}, 1};
    if (std::strcmp(interface, TEXT) == 0) return {{{"CharacterCount", "i"}, {"CaretOffset", "i"}}, 2};
    return {{}, 0};
}

// Writes the property as a variant; false when the object has no such property.
bool writeProperty(const AtspiTree& tree, MessageWriter& out, int object, const char* interface, const char* name) {
    if (!hasInterface(object, interface)) return false;
    const auto is = [&](const char* i, const char* n) {
        return std::strcmp(interface, i) == 0 && std::strcmp(name, n) == 0;
    };
    const auto text = [&](const char* value) {
        out.open(DBUS_TYPE_VARIANT, "s");
        out.string(value);
        out.close();
    };
    const auto number = [&](int value) {
        out.open(DBUS_TYPE_VARIANT, "i");
        out.int32(value);
        out.close();
    };
    if (is(ACCESSIBLE, "Name")) {
        text(nameOf(object).text);
    } else if (is(ACCESSIBLE, "Description")) {
        text(descriptionOf(object).text);
    } else if (is(ACCESSIBLE, "Parent")) {
        out.open(DBUS_TYPE_VARIANT, "(so)");
        writeParent(tree, out, object);
        out.close();
    } else if (is(ACCESSIBLE, "ChildCount")) {
        number(childCountOf(object));
    } else if (is(ACCESSIBLE, "Locale")) {
        text("en");  // every name and description is English
    } else if (is(ACCESSIBLE, "AccessibleId") || is(ACCESSIBLE, "HelpText")) {
        text("");
    } else if (is(APPLICATION, "ToolkitName")) {
        text("Zifferon");
    } else if (is(APPLICATION, "Version") || is(APPLICATION, "ToolkitVersion")) {
        text(VERSION);
    } else if (is(APPLICATION, "AtspiVersion")) {
        text("2.1");
    } else if (is(APPLICATION, "InterfaceVersion")) {
        out.open(DBUS_TYPE_VARIANT, "u");
        out.uint32(1);
        out.close();
    } else if (is(APPLICATION, "Id")) {
        number(tree.applicationId);
    } else if (is(ACTION, "NActions")) {
        number(1);
    } else if (is(TEXT, "CharacterCount")) {
        number(static_cast<int>(displayText(false).length));
    } else if (is(TEXT, "CaretOffset")) {
        number(0);
    } else {
        return false;
    }
    return true;
}

// Reads the message's arguments of the given types (as dbus_message_get_args); false when they differ.
template <typename... Args>
bool readArguments(const DbusLibrary& dbus, DBusMessage* message, Args... args) {
    DBusError error;
    dbus.dbus_error_init(&error);
    // args are pairs of a type code and the address to fill, and DBUS_TYPE_INVALID ends the list.
    // A string comes back as a pointer into the message: it lasts as long as the message and is
    // not freed by the caller.
    const bool read = dbus.dbus_message_get_args(message, &error, args..., DBUS_TYPE_INVALID);
    // Releases the text that a failed read leaves in the error; after a good read there is nothing
    // to release.
    dbus.dbus_error_free(&error);
    return read;
}

// One method call on its way through the answer functions. reply is null until answer() or fail()
// makes one, and answerAtspiCall sends and releases it. An answer function that returns false
// without a reply leaves the call unhandled, which is why arguments are read before answer() is
// called.
struct Call {
    AtspiTree& tree;
    DBusMessage* message;
    DBusMessage* reply = nullptr;
    const DbusLibrary& dbus() const { return *tree.dbus; }
    bool is(const char* interface, const char* member) const {
        const char* i = dbus().dbus_message_get_interface(message);
        const char* m = dbus().dbus_message_get_member(message);
        return i && m && std::strcmp(i, interface) == 0 && std::strcmp(m, member) == 0;
    }
    // Makes a new reply each time and overwrites the pointer, so it is for one use per message; a
    // reply made earlier has to be released first, as Get does before fail().
    MessageWriter answer() {
        reply = dbus().dbus_message_new_method_return(message);
        return MessageWriter(dbus(), reply);
    }
    void fail(const char* error, const char* text) { reply = dbus().dbus_message_new_error(message, error, text); }
};

bool answerProperties(Call& call, int object) {
    const char* interface = nullptr;
    const char* name = nullptr;
    if (call.is(PROPERTIES, "Get")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name)) {
            return false;
        }
        MessageWriter out = call.answer();
        if (!writeProperty(call.tree, out, object, interface, name)) {
            call.dbus().dbus_message_unref(call.reply);
            call.fail(DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
        }
        return true;
    }
    if (call.is(PROPERTIES, "GetAll")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_STRING, &interface)) return false;
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "{sv}");
        const PropertyNames properties = propertiesOf(interface);
        for (int i = 0; hasInterface(object, interface) && i < properties.count; ++i) {
            out.open(DBUS_TYPE_DICT_ENTRY, nullptr);
            out.string(properties.properties[i].name);
            writeProperty(call.tree, out, object, interface, properties.properties[i].name);
            out.close();
        }
        out.close();
        return true;
    }
    if (call.is(PROPERTIES, "Set")) {
        // Only the registry's id for the application can be set: Application's Id, not an Id of any other.
        DBusMessageIter arguments, value;
        const char* setName = nullptr;
        if (object == ATSPI_ROOT && call.dbus().dbus_message_iter_init(call.message, &arguments)) {
            call.dbus().dbus_message_iter_get_basic(&arguments, &interface);
            call.dbus().dbus_message_iter_next(&arguments);
            call.dbus().dbus_message_iter_get_basic(&arguments, &setName);
            call.dbus().dbus_message_iter_next(&arguments);
            if (std::strcmp(interface, APPLICATION) == 0 && std::strcmp(setName, "Id") == 0 &&
                call.dbus().dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_VARIANT) {
                call.dbus().dbus_message_iter_recurse(&arguments, &value);
                if (call.dbus().dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_INT32) {
                    dbus_int32_t id = 0;
                    call.dbus().dbus_message_iter_get_basic(&value, &id);
                    call.tree.applicationId = id;
                    call.answer();
                    return true;
                }
            }
        }
        call.fail(DBUS_ERROR_PROPERTY_READ_ONLY, "read-only property");
        return true;
    }
    return false;
}

bool answerAccessible(Call& call, int object) {
    AtspiTree& tree = call.tree;
    dbus_int32_t index = 0;
    if (call.is(ACCESSIBLE, "GetChildAtIndex")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &index)) return false;
        MessageWriter out = call.answer();
        // The index is the client's. One out of range becomes -1 in childOf and goes out as the
        // null reference, not as an error.
        writeReference(tree, out, childOf(object, index));
    } else if (call.is(ACCESSIBLE, "GetChildren")) {
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "(so)");
        for (int i = 0; i < childCountOf(object); ++i) writeReference(tree, out, childOf(object, i));
        out.close();
    } else if (call.is(ACCESSIBLE, "GetIndexInParent")) {
        call.answer().int32(indexInParentOf(object));
    } else if (call.is(ACCESSIBLE, "GetRelationSet")) {
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "(ua(so))");
        out.close();
    } else if (call.is(ACCESSIBLE, "GetRole")) {
        call.answer().uint32(roleOf(object));
    } else if (call.is(ACCESSIBLE, "GetRoleName") || call.is(ACCESSIBLE, "GetLocalizedRoleName")) {
        call.answer().string(roleNameOf(object));
    } else if (call.is(ACCESSIBLE, "GetState")) {
        MessageWriter out = call.answer();
        writeStates(tree, out, object);
    } else if (call.is(ACCESSIBLE, "GetAttributes")) {
        MessageWriter out = call.answer();
        writeEmptyAttributes(out);
    } else if (call.is(ACCESSIBLE, "GetApplication")) {
        MessageWriter out = call.answer();
        writeReference(tree, out, ATSPI_ROOT);
    } else if (call.is(ACCESSIBLE, "GetInterfaces")) {
        MessageWriter out = call.answer();
        writeInterfaces(out, object);
    } else {
        return false;
    }
    return true;
}

// Needs no object, since interfacesOf gives this interface to the application alone.
bool answerApplication(Call& call) {
    if (call.is(APPLICATION, "GetLocale")) {
        call.answer().string("en");
    } else if (call.is(APPLICATION, "GetApplicationBusAddress")) {
        call.answer().string("");  // no direct connection: everything goes through the bus
    } else {
        return false;
    }
    return true;
}

bool answerComponent(Call& call, int object) {
    AtspiTree& tree = call.tree;
    dbus_int32_t x = 0, y = 0;
    dbus_uint32_t coordinates = 0;
    if (call.is(COMPONENT, "Contains")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32,
                           &coordinates)) {
            return false;
        }
        call.answer().boolean(contains(extentsOf(tree, object, coordinates), x, y));
    } else if (call.is(COMPONENT, "GetAccessibleAtPoint")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32,
                           &coordinates)) {
            return false;
        }
        MessageWriter out = call.answer();
        // Any object but the frame answers with the null reference, even for a point within
        // itself.
        writeReference(tree, out, childAtPoint(tree, object, x, y, coordinates));
    } else if (call.is(COMPONENT, "GetExtents")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_UINT32, &coordinates)) return false;
        const Extents extents = extentsOf(tree, object, coordinates);
        MessageWriter out = call.answer();
        // The four numbers travel as one struct here. GetPosition, GetSize and the extents in
        // answerText send loose numbers instead, and a client tells these signatures apart.
        out.open(DBUS_TYPE_STRUCT, nullptr);
        for (const int value : {extents.x, extents.y, extents.width, extents.height}) out.int32(value);
        out.close();
    } else if (call.is(COMPONENT, "GetPosition")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_UINT32, &coordinates)) return false;
        const Extents extents = extentsOf(tree, object, coordinates);
        MessageWriter out = call.answer();
        out.int32(extents.x);
        out.int32(extents.y);
    } else if (call.is(COMPONENT, "GetSize")) {
        // The size does not depend on the origin, so any value but COORDS_SCREEN will do, and it
        // spares the wait for the X server.
        const Extents extents = extentsOf(tree, object, 1);
        MessageWriter out = call.answer();
        out.int32(extents.width);
        out.int32(extents.height);
    } else if (call.is(COMPONENT, "GetLayer")) {
        call.answer().uint32(object == ATSPI_FRAME ? 7 : 3);  // the window layer, the widget layer
    } else if (call.is(COMPONENT, "GetMDIZOrder")) {
        call.answer().int16(-1);  // no document layers
    } else if (call.is(COMPONENT, "GetAlpha")) {
        call.answer().real(1.0);
    } else if (call.is(COMPONENT, "GrabFocus")) {
        // Moves no focus: the answer is true just when the display has it already.
        call.answer().boolean(object == ATSPI_DISPLAY && tree.focused);
    } else if (call.is(COMPONENT, "SetExtents") || call.is(COMPONENT, "SetPosition") || call.is(COMPONENT, "SetSize") ||
               call.is(COMPONENT, "ScrollTo") || call.is(COMPONENT, "ScrollToPoint")) {
        call.answer().boolean(false);  // the window's place and size are the window manager's
    } else {
        return false;
    }
    return true;
}

// object is a key here, because interfacesOf gives this interface to its default case alone. keyOf
// and the subtraction for pressedKey depend on that.
bool answerAction(Call& call, int object) {
    dbus_int32_t index = 0;
    if (call.is(ACTION, "GetActions")) {
        char binding[64];
        keyBindingOf(object, binding, sizeof binding);
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "(sss)");
        out.open(DBUS_TYPE_STRUCT, nullptr);
        out.string(ACTION_NAME);
        out.string(keyOf(object).description);
        out.string(binding);
        out.close();
        out.close();
        return true;
    }
    // The methods named here share one form, a single int32 index, so an unknown member is turned
    // away before any argument is read.
    if (!call.is(ACTION, "GetName") && !call.is(ACTION, "GetLocalizedName") && !call.is(ACTION, "GetDescription") &&
        !call.is(ACTION, "GetKeyBinding") && !call.is(ACTION, "DoAction")) {
        return false;
    }
    if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &index)) return false;
    if (call.is(ACTION, "DoAction")) {
        // Answered now, pressed after the answer has gone out (the bridge does it), so a client waiting for
        // the answer never waits for the calculator.
        call.answer().boolean(index == 0);
        // pressedKey counts among the keys, object among the whole tree: ATSPI_FIRST_KEY + 4 is
        // stored as 4. Each key has the one action 0, and another index is answered false and
        // presses nothing.
        if (index == 0) call.tree.pressedKey = object - ATSPI_FIRST_KEY;
        return true;
    }
    // Stays empty for an index other than 0, so the client gets an empty string and not an error.
    const char* text = "";
    // Declared outside the branch because text may point to it until the reply has taken its copy.
    char binding[64] = "";
    if (index == 0) {
        if (call.is(ACTION, "GetName") || call.is(ACTION, "GetLocalizedName")) text = ACTION_NAME;
        if (call.is(ACTION, "GetDescription")) text = keyOf(object).description;
        if (call.is(ACTION, "GetKeyBinding")) {
            keyBindingOf(object, binding, sizeof binding);
            text = binding;
        }
    }
    call.answer().string(text);
    return true;
}

// The display's one line of text: offsets are characters, and the text is ASCII.
bool answerText(Call& call, int object) {
    const DisplayText shown = displayText(false);
    const int length = static_cast<int>(shown.length);
    dbus_int32_t start = 0, end = 0, offset = 0;
    dbus_uint32_t boundary = 0;
    char piece[sizeof shown.text] = "";
    const auto range = [&](int from, int to) {
        from = from < 0 ? 0 : (from > length ? length : from);
        to = to < from ? from : (to > length ? length : to);
        std::memcpy(piece, shown.text.data() + from, static_cast<std::size_t>(to - from));
        piece[to - from] = '\0';
        MessageWriter out = call.answer();
        out.string(piece);
        out.int32(from);
        out.int32(to);
    };
    if (call.is(TEXT, "GetText")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end)) return false;
        if (end < 0 || end > length) end = length;
        if (start < 0) start = 0;
        if (start > end) start = end;
        std::memcpy(piece, shown.text.data() + start, static_cast<std::size_t>(end - start));
        piece[end - start] = '\0';
        call.answer().string(piece);
    } else if (call.is(TEXT, "GetTextAtOffset") || call.is(TEXT, "GetStringAtOffset") ||
               call.is(TEXT, "GetTextBeforeOffset") || call.is(TEXT, "GetTextAfterOffset")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &boundary)) {
            return false;
        }
        // A character is a character; every larger unit is the whole line, with nothing before or after it.
        const int step = call.is(TEXT, "GetTextBeforeOffset") ? -1 : (call.is(TEXT, "GetTextAfterOffset") ? 1 : 0);
        if (boundary == TEXT_BOUNDARY_CHAR) {
            // In 64 bits: the client's offset may be INT_MAX, and the character after it is no int.
            const long long at = static_cast<long long>(offset) + step;
            if (at < 0 || at >= length) {
                range(at < 0 ? 0 : length, at < 0 ? 0 : length);
            } else {
                range(static_cast<int>(at), static_cast<int>(at) + 1);
            }
        } else if (step < 0) {
            range(0, 0);
        } else if (step > 0) {
            range(length, length);
        } else {
            range(0, length);
        }
    } else if (call.is(TEXT, "GetCharacterAtOffset")) {
        if (!readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &offset)) return false;
        call.answer().int32(offset >= 0 && offset < length ? shown.text[static_cast<std::size_t>(offset)] : 0);
    } else if (call.is(TEXT, "GetAttributes") || call.is(TEXT, "GetAttributeRun")) {
        MessageWriter out = call.answer();
        writeEmptyAttributes(out);
        out.int32(0);
        out.int32(length);
    } else if (call.is(TEXT, "GetDefaultAttributes") || call.is(TEXT, "GetDefaultAttributeSet")) {
        MessageWriter out = call.answer();
        writeEmptyAttributes(out);
    } else if (call.is(TEXT, "GetAttributeValue")) {
        call.answer().string("");
    } else if (call.is(TEXT, "GetCharacterExtents") || call.is(TEXT, "GetRangeExtents")) {
        // Every character is placed within the display; where exactly within it is not told.
        dbus_uint32_t coordinates = 0;
        const bool read =
            call.is(TEXT, "GetCharacterExtents")
                ? readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &coordinates)
                : readArguments(call.dbus(), call.message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                                DBUS_TYPE_UINT32, &coordinates);
        if (!read) return false;
        const Extents extents = extentsOf(call.tree, object, coordinates);
        MessageWriter out = call.answer();
        for (const int value : {extents.x, extents.y, extents.width, extents.height}) out.int32(value);
    } else if (call.is(TEXT, "GetOffsetAtPoint")) {
        call.answer().int32(-1);
    } else if (call.is(TEXT, "GetNSelections")) {
        call.answer().int32(0);
    } else if (call.is(TEXT, "GetSelection")) {
        MessageWriter out = call.answer();
        out.int32(0);
        out.int32(0);
    } else if (call.is(TEXT, "GetBoundedRanges")) {
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "(iisv)");
        out.close();
    } else if (call.is(TEXT, "SetCaretOffset") || call.is(TEXT, "AddSelection") || call.is(TEXT, "RemoveSelection") ||
               call.is(TEXT, "SetSelection") || call.is(TEXT, "ScrollSubstringTo") ||
               call.is(TEXT, "ScrollSubstringToPoint")) {
        call.answer().boolean(false);  // the display has neither a caret nor a selection
    } else {
        return false;
    }
    return true;
}

// Every method the tree answers, with the arguments it takes and gives (D-Bus signatures), as at-spi2-core's
// interfaces define them. A call of one of them with other arguments is refused; the introspection data
// is written from this table too.
struct Method {
    const char* interface;
    const char* member;
    const char* in;
    const char* out;
};

// clang-format off
constexpr Method METHODS[] = {
    // interface    member                      in          out
    {ACCESSIBLE,    "GetChildAtIndex",          "i",        "(so)"},
    {ACCESSIBLE,    "GetChildren",              "",         "a(so)"},
    {ACCESSIBLE,    "GetIndexInParent",         "",         "i"},
    {ACCESSIBLE,    "GetRelationSet",           "",         "a(ua(so))"},
    {ACCESSIBLE,    "GetRole",                  "",         "u"},
    {ACCESSIBLE,    "GetRoleName",              "",         "s"},
    {ACCESSIBLE,    "GetLocalizedRoleName",     "",         "s"},
    {ACCESSIBLE,    "GetState",                 "",         "au"},
    {ACCESSIBLE,    "GetAttributes",            "",         "a{ss}"},
    {ACCESSIBLE,    "GetApplication",           "",         "(so)"},
    {ACCESSIBLE,    "GetInterfaces",            "",         "as"},
    {APPLICATION,   "GetLocale",                "u",        "s"},
    {APPLICATION,   "GetApplicationBusAddress", "",         "s"},
    {COMPONENT,     "Contains",                 "iiu",      "b"},
    {COMPONENT,     "GetAccessibleAtPoint",     "iiu",      "(so)"},
    {COMPONENT,     "GetExtents",               "u",        "(iiii)"},
    {COMPONENT,     "GetPosition",              "u",        "ii"},
    {COMPONENT,     "GetSize",                  "",         "ii"},
    {COMPONENT,     "GetLayer",                 "",         "u"},
    {COMPONENT,     "GetMDIZOrder",             "",         "n"},
    {COMPONENT,     "GrabFocus",                "",         "b"},
    {COMPONENT,     "GetAlpha",                 "",         "d"},
    {COMPONENT,     "SetExtents",               "iiiiu",    "b"},
    {COMPONENT,     "SetPosition",              "iiu",      "b"},
    {COMPONENT,     "SetSize",                  "ii",       "b"},
    {COMPONENT,     "ScrollTo",                 "u",        "b"},
    {COMPONENT,     "ScrollToPoint",            "uii",      "b"},
    {ACTION,        "GetDescription",           "i",        "s"},
    {ACTION,        "GetName",                  "i",        "s"},
    {ACTION,        "GetLocalizedName",         "i",        "s"},
    {ACTION,        "GetKeyBinding",            "i",        "s"},
    {ACTION,        "GetActions",               "",         "a(sss)"},
    {ACTION,        "DoAction",                 "i",        "b"},
    {TEXT,          "GetStringAtOffset",        "iu",       "sii"},
    {TEXT,          "GetText",                  "ii",       "s"},
    {TEXT,          "SetCaretOffset",           "i",        "b"},
    {TEXT,          "GetTextBeforeOffset",      "iu",       "sii"},
    {TEXT,          "GetTextAtOffset",          "iu",       "sii"},
    {TEXT,          "GetTextAfterOffset",       "iu",       "sii"},
    {TEXT,          "GetCharacterAtOffset",     "i",        "i"},
    {TEXT,          "GetAttributeValue",        "is",       "s"},
    {TEXT,          "GetAttributes",            "i",        "a{ss}ii"},
    {TEXT,          "GetDefaultAttributes",     "",         "a{ss}"},
    {TEXT,          "GetCharacterExtents",      "iu",       "iiii"},
    {TEXT,          "GetOffsetAtPoint",         "iiu",      "i"},
    {TEXT,          "GetNSelections",           "",         "i"},
    {TEXT,          "GetSelection",             "i",        "ii"},
    {TEXT,          "AddSelection",             "ii",       "b"},
    {TEXT,          "RemoveSelection",          "i",        "b"},
    {TEXT,          "SetSelection",             "iii",      "b"},
    {TEXT,          "GetRangeExtents",          "iiu",      "iiii"},
    {TEXT,          "GetBoundedRanges",         "iiiiuuu",  "a(iisv)"},
    {TEXT,          "GetAttributeRun",          "ib",       "a{ss}ii"},
    {TEXT,          "GetDefaultAttributeSet",   "",         "a{ss}"},
    {TEXT,          "ScrollSubstringTo",        "iiu",      "b"},
    {TEXT,          "ScrollSubstringToPoint",   "iiuii",    "b"},
    {CACHE,         "GetItems",                 "",         "a((so)(so)(so)iiassusau)"},
    {PROPERTIES,    "Get",                      "ss",       "v"},
    {PROPERTIES,    "GetAll",                   "s",        "a{sv}"},
    {PROPERTIES,    "Set",                      "ssv",      ""},
    {INTROSPECTABLE, "Introspect",              "",         "s"},
};
// clang-format on

const Method* methodOf(const char* interface, const char* member) {
    for (const Method& method : METHODS) {
        if (std::strcmp(method.interface, interface) == 0 && std::strcmp(method.member, member) == 0) return &method;
    }
    return nullptr;
}

// What a path under /org/a11y/atspi holds: an object, the cache, or only paths below it.
struct Place {
    enum Kind { Nowhere, Bridge, Objects, Cache, Object } kind;
    int object;
};

Place placeOf(const char* path) {
    if (std::strcmp(path, BRIDGE_PATH) == 0) return {Place::Bridge, -1};
    if (std::strcmp(path, OBJECTS_PATH) == 0) return {Place::Objects, -1};
    if (std::strcmp(path, CACHE_PATH) == 0) return {Place::Cache, -1};
    const int object = objectAt(path);
    return object >= 0 ? Place{Place::Object, object} : Place{Place::Nowhere, -1};
}

bool servesInterface(const Place& place, const char* interface) {
    if (std::strcmp(interface, INTROSPECTABLE) == 0) return true;
    switch (place.kind) {
    case Place::Cache: return std::strcmp(interface, CACHE) == 0;
    case Place::Object: return std::strcmp(interface, PROPERTIES) == 0 || hasInterface(place.object, interface);
    case Place::Nowhere:
    case Place::Bridge:
    case Place::Objects: return false;
    }
    return false;
}

// Text written into a fixed buffer; what does not fit is cut, and full() says so.
class TextBuffer {
public:
    TextBuffer(char* buffer, std::size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        if (used_ >= size_ - 1) return;
        va_list arguments;
        va_start(arguments, format);
        const int wrote = std::vsnprintf(buffer_ + used_, size_ - used_, format, arguments);
        va_end(arguments);
        if (wrote > 0) used_ = std::min(size_ - 1, used_ + static_cast<std::size_t>(wrote));
    }

private:
    char* buffer_;
    std::size_t size_, used_ = 0;
};

// The length of the one complete type at the start of signature: "i" of "ii", "a(so)" of "a(so)i".
std::size_t completeTypeLength(const char* signature) {
    std::size_t length = 0;
    while (signature[length] == 'a') ++length;
    const char open = signature[length];
    if (open != '(' && open != '{') return signature[length] ? length + 1 : length;
    const char close = open == '(' ? ')' : '}';
    int depth = 0;
    for (; signature[length]; ++length) {
        if (signature[length] == open) ++depth;
        if (signature[length] == close && --depth == 0) return length + 1;
    }
    return length;
}

void addArguments(TextBuffer& out, const char* signature, const char* direction) {
    while (*signature) {
        const std::size_t length = completeTypeLength(signature);
        out.add("<arg direction=\"%s\" type=\"%.*s\"/>", direction, static_cast<int>(length), signature);
        signature += length;
    }
}

void addInterface(TextBuffer& out, const char* interface) {
    out.add("<interface name=\"%s\">", interface);
    for (const Method& method : METHODS) {
        if (std::strcmp(method.interface, interface) != 0) continue;
        out.add("<method name=\"%s\">", method.member);
        addArguments(out, method.in, "in");
        addArguments(out, method.out, "out");
        out.add("</method>");
    }
    const PropertyNames properties = propertiesOf(interface);
    for (int i = 0; i < properties.count; ++i) {
        const bool writable =
            std::strcmp(interface, APPLICATION) == 0 && std::strcmp(properties.properties[i].name, "Id") == 0;
        out.add("<property name=\"%s\" type=\"%s\" access=\"%s\"/>", properties.properties[i].name,
                properties.properties[i].type, writable ? "readwrite" : "read");
    }
    out.add("</interface>");
}

// The introspection data of a path: the interfaces its object has, or the paths below it.
const char* introspection(const Place& place) {
    static char xml[24 * 1024];
    TextBuffer out(xml, sizeof xml);
    out.add(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\"><node>");
    addInterface(out, INTROSPECTABLE);
    switch (place.kind) {
    case Place::Bridge: out.add("<node name=\"accessible\"/><node name=\"cache\"/>"); break;
    case Place::Objects:
        out.add("<node name=\"root\"/>");
        for (int object = ATSPI_FRAME; object < OBJECT_COUNT; ++object) out.add("<node name=\"%d\"/>", object);
        break;
    case Place::Cache: addInterface(out, CACHE); break;
    case Place::Object: {
        addInterface(out, PROPERTIES);
        const Interfaces interfaces = interfacesOf(place.object);
        for (int i = 0; i < interfaces.count; ++i) addInterface(out, interfaces.names[i]);
        break;
    }
    case Place::Nowhere: break;
    }
    out.add("</node>");
    return xml;
}

}  // namespace

// path must have room for 48 bytes. The prefix takes 27, an int at most 11 and the terminating
// zero 1, so 39 are enough for any number.
void atspiPath(int object, char* path) {
    if (object == ATSPI_ROOT) {
        std::memcpy(path, ROOT_PATH, sizeof ROOT_PATH);
    } else {
        std::snprintf(path, 48, "%s%d", OBJECT_PREFIX, object);
    }
}

// stack_[0] appends to the message body. stack_[depth_] belongs to the innermost open container,
// and that is where each value goes.
MessageWriter::MessageWriter(const DbusLibrary& dbus, DBusMessage* message) : dbus_(dbus) {
    dbus_.dbus_message_iter_init_append(message, &stack_[0]);
}

void MessageWriter::string(const char* value) {
    // libdbus wants the address of the value, which for a string is the address of the pointer. It
    // copies the characters, so value need not outlast the call.
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_STRING, &value);
}

void MessageWriter::objectPath(const char* value) {
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_OBJECT_PATH, &value);
}

void MessageWriter::int32(int value) {
    const dbus_int32_t v = value;
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_INT32, &v);
}

void MessageWriter::int16(int value) {
    const dbus_int16_t v = static_cast<dbus_int16_t>(value);
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_INT16, &v);
}

void MessageWriter::uint32(unsigned value) {
    const dbus_uint32_t v = value;
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_UINT32, &v);
}

void MessageWriter::boolean(bool value) {
    // libdbus reads a boolean through a dbus_bool_t pointer, which is wider than a bool, so the
    // address of value itself would not do.
    const dbus_bool_t v = value ? TRUE : FALSE;
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_BOOLEAN, &v);
}

void MessageWriter::real(double value) {
    dbus_.dbus_message_iter_append_basic(&stack_[depth_], DBUS_TYPE_DOUBLE, &value);
}

void MessageWriter::reference(const char* name, const char* path) {
    open(DBUS_TYPE_STRUCT, nullptr);
    string(name);
    objectPath(path);
    close();
}

// signature describes what an array or a variant holds and must be null for a struct or a
// dictionary entry. The answers here nest at most four deep, in GetAll: the array, the entry, the
// variant and the struct of the Parent reference. stack_ must therefore reach index 4.
void MessageWriter::open(int type, const char* signature) {
    dbus_.dbus_message_iter_open_container(&stack_[depth_], type, signature, &stack_[depth_ + 1]);
    ++depth_;
}

void MessageWriter::close() {
    // Goes down first, so that stack_[depth_] is the parent again and the next one the container
    // being closed. Each open needs its close, the innermost first, before the reply is sent.
    --depth_;
    dbus_.dbus_message_iter_close_container(&stack_[depth_], &stack_[depth_ + 1]);
}

DBusMessage* atspiReply(AtspiTree& tree, DBusMessage* message) {
    const DbusLibrary& dbus = *tree.dbus;
    if (dbus.dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    const char* path = dbus.dbus_message_get_path(message);
    const char* interface = dbus.dbus_message_get_interface(message);
    const char* member = dbus.dbus_message_get_member(message);
    if (!path || !interface || !member) return nullptr;
    Call call{tree, message};
    const Place place = placeOf(path);
    if (place.kind == Place::Nowhere) {
        call.fail(DBUS_ERROR_UNKNOWN_OBJECT, "no such object");
        return call.reply;
    }
    const Method* method = methodOf(interface, member);
    if (!method || !servesInterface(place, interface)) return nullptr;
    if (!dbus.dbus_message_has_signature(message, method->in)) {
        call.fail(DBUS_ERROR_INVALID_ARGS, "the method takes other arguments");
        return call.reply;
    }
    bool answered = false;
    if (std::strcmp(interface, INTROSPECTABLE) == 0) {
        call.answer().string(introspection(place));
        answered = true;
    } else if (place.kind == Place::Cache) {
        MessageWriter out = call.answer();
        out.open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)");
        for (int object = 0; object < OBJECT_COUNT; ++object) writeCacheItem(tree, out, object);
        out.close();
        answered = true;
    } else {
        const int object = place.object;
        if (std::strcmp(interface, PROPERTIES) == 0) answered = answerProperties(call, object);
        if (std::strcmp(interface, ACCESSIBLE) == 0) answered = answerAccessible(call, object);
        if (std::strcmp(interface, APPLICATION) == 0) answered = answerApplication(call);
        if (std::strcmp(interface, COMPONENT) == 0) answered = answerComponent(call, object);
        if (std::strcmp(interface, ACTION) == 0) answered = answerAction(call, object);
        if (std::strcmp(interface, TEXT) == 0) answered = answerText(call, object);
    }
    if (!answered && call.reply) {
        dbus.dbus_message_unref(call.reply);
        call.reply = nullptr;
    }
    return call.reply;
}

DBusHandlerResult answerAtspiCall(AtspiTree& tree, DBusMessage* message) {
    DBusMessage* reply = atspiReply(tree, message);
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    tree.dbus->dbus_connection_send(tree.connection, reply, nullptr);
    tree.dbus->dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace zifferon
