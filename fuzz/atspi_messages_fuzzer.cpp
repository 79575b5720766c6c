// The accessible tree's answers (app/x11/atspi_tree.cpp) to any message a client on the accessibility bus may
// send, made with libdbus as the bus hands it over: any path (the tree's own, numbers that are almost an
// object's, any text), any interface and member (every method the tree publishes, mixed up, or any name),
// arguments of the method's own types or of any others, with values at the ends of their range, between
// keys typed into the calculator, actions pressed and the window focused, minimised and scaled. The input is
// a series of steps, each a byte choosing it, then the bytes it reads; a missing byte reads as 0.
// The rules come from what the tree itself publishes, its introspection data, read once for every path:
// a call of a method a path lists, with the arguments it lists, is answered with the results it lists (a
// property it lists by that property's type; one it does not list, or cannot write, by an error of that
// kind); the same method with other arguments is refused as InvalidArgs; a method the path does not list
// and every message that is no call are left to libdbus, a path that is not the tree's is UnknownObject.
// And the display's Text is its shown text: every piece an answer names lies within it and is its text
// there, a character asked for at any offset is the one the offset names, counted without wrapping.
#include <dbus/dbus.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "atspi_tree.h"
#include "fuzz_state.h"
#include "shell.h"

using namespace zifferon;
using zifferon::fuzz::require;

namespace {

constexpr char SENDER[] = ":1.9";
constexpr char NULL_PATH[] = "/org/a11y/atspi/null";
constexpr char OBJECT_PREFIX[] = "/org/a11y/atspi/accessible/";
constexpr char PROPERTIES[] = "org.freedesktop.DBus.Properties";
constexpr char TEXT[] = "org.a11y.atspi.Text";

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
    // A length byte, then that many bytes.
    std::string text() {
        std::string made(byte() % 64, '\0');
        for (char& c : made) c = static_cast<char>(byte());
        return made;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

// ---- What the tree publishes, read from its own introspection data.

struct Signatures {
    std::string in, out;
};
struct PropertyType {
    std::string type;
    bool writable;
};
using Name = std::pair<std::string, std::string>;  // interface, member or property
struct Published {
    std::map<Name, Signatures> methods;
    std::map<Name, PropertyType> properties;
};

std::string attribute(const std::string& tag, const char* key) {
    const std::string mark = std::string(" ") + key + "=\"";
    const std::size_t from = tag.find(mark);
    if (from == std::string::npos) return "";
    const std::size_t start = from + mark.size();
    return tag.substr(start, tag.find('"', start) - start);
}

Published readIntrospection(const std::string& xml) {
    Published published;
    std::string interface;
    Name method;
    for (std::size_t open = xml.find('<'); open != std::string::npos; open = xml.find('<', open + 1)) {
        const std::string tag = xml.substr(open, xml.find('>', open) - open);
        if (tag.rfind("<interface ", 0) == 0) interface = attribute(tag, "name");
        if (tag.rfind("<method ", 0) == 0) {
            method = {interface, attribute(tag, "name")};
            published.methods[method] = {};
        }
        if (tag.rfind("<arg ", 0) == 0) {
            Signatures& signatures = published.methods[method];
            (attribute(tag, "direction") == "in" ? signatures.in : signatures.out) += attribute(tag, "type");
        }
        if (tag.rfind("<property ", 0) == 0) {
            published.properties[{interface, attribute(tag, "name")}] = {attribute(tag, "type"),
                                                                         attribute(tag, "access") == "readwrite"};
        }
    }
    return published;
}

AtspiTree tree;
std::vector<std::string> paths;        // the tree's own: the bridge's, the objects' folder, the cache, the objects
std::vector<Published> publishedAt;    // by path
std::vector<Name> methods;             // every method published on any path
std::vector<std::string> names;        // every interface and property name, for string arguments
std::vector<std::string> objectPaths;  // the objects' paths, by object

// ---- Messages.

bool isCall(DBusMessage* reply) { return reply && dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_ERROR; }

std::string errorOf(DBusMessage* reply) {
    const char* name = reply ? dbus_message_get_error_name(reply) : nullptr;
    return name ? name : "";
}

std::string signatureOf(DBusMessage* message) { return dbus_message_get_signature(message); }

// The tree's answer to call, whose reply, when there is one, must name call and go back to its sender.
DBusMessage* answer(DBusMessage* call) {
    DBusMessage* reply = atspiReply(tree, call);
    if (reply) {
        require(dbus_message_get_reply_serial(reply) == dbus_message_get_serial(call), "the answer names its call");
        const char* to = dbus_message_get_destination(reply);
        require(to && std::strcmp(to, SENDER) == 0, "the answer goes to the caller");
    }
    return reply;
}

DBusMessage* newCall(const std::string& path, const char* interface, const char* member) {
    DBusMessage* call = dbus_message_new_method_call(":1.7", path.c_str(), interface, member);
    require(call != nullptr, "libdbus makes the call");
    static dbus_uint32_t serial = 0;
    dbus_message_set_serial(call, ++serial);
    dbus_message_set_sender(call, SENDER);
    return call;
}

// A call without arguments made here (not from the input), answered.
DBusMessage* ask(const std::string& path, const char* interface, const char* member) {
    DBusMessage* call = newCall(path, interface, member);
    DBusMessage* reply = answer(call);
    dbus_message_unref(call);
    require(isCall(reply), "a plain call of a published method is answered");
    return reply;
}

// ---- Arguments from the input.

// What was appended, for the rules that depend on it.
struct Appended {
    std::vector<long long> numbers;  // every int32, uint32, int16 in order
    std::vector<std::string> strings;
};

std::int32_t int32From(Bytes& in) {
    const int small = in.byte() % 48 - 4;  // around the display's offsets
    switch (in.byte() % 8) {
    case 0: return INT_MAX;
    case 1: return INT_MIN;
    case 2: return INT_MAX - (small + 4);
    case 3: return INT_MIN + (small + 4);
    case 4:
    case 5: return small;
    default: return static_cast<std::int32_t>(in.word());
    }
}

std::string stringFrom(Bytes& in) {
    const std::uint8_t choice = in.byte();
    if (choice < 200) return names[choice % names.size()];
    std::string text = in.text();
    text.resize(std::strlen(text.c_str()));
    return dbus_validate_utf8(text.c_str(), nullptr) ? text : "";
}

void appendValues(Bytes& in, DBusMessageIter& out, const std::string& signature, Appended& appended, int depth);

void appendValue(Bytes& in, DBusMessageIter& out, const std::string& type, Appended& appended, int depth) {
    DBusMessageIter inner;
    switch (type[0]) {
    case 'i':
    case 'n': {
        const std::int32_t value = int32From(in);
        if (type[0] == 'n') {
            const auto shorter = static_cast<dbus_int16_t>(value & 0x7FFF);
            dbus_message_iter_append_basic(&out, DBUS_TYPE_INT16, &shorter);
            appended.numbers.push_back(shorter);
        } else {
            dbus_message_iter_append_basic(&out, DBUS_TYPE_INT32, &value);
            appended.numbers.push_back(value);
        }
        break;
    }
    case 'u': {
        const std::uint8_t choice = in.byte();
        const dbus_uint32_t value = choice < 128 ? choice % 4 : (choice < 192 ? UINT_MAX - choice % 4 : in.word());
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &value);
        appended.numbers.push_back(value);
        break;
    }
    case 'b': {
        const dbus_bool_t value = in.byte() & 1;
        dbus_message_iter_append_basic(&out, DBUS_TYPE_BOOLEAN, &value);
        break;
    }
    case 'd': {
        const double value = static_cast<std::int32_t>(in.word()) / 3.0;
        dbus_message_iter_append_basic(&out, DBUS_TYPE_DOUBLE, &value);
        break;
    }
    case 's': {
        const std::string value = stringFrom(in);
        const char* text = value.c_str();
        dbus_message_iter_append_basic(&out, DBUS_TYPE_STRING, &text);
        appended.strings.push_back(value);
        break;
    }
    case 'o': {
        const char* path = objectPaths[in.byte() % objectPaths.size()].c_str();
        dbus_message_iter_append_basic(&out, DBUS_TYPE_OBJECT_PATH, &path);
        break;
    }
    case 'v': {
        static const char* const INSIDE[] = {"i", "s", "u", "b", "(so)", "as"};
        const char* inside = INSIDE[in.byte() % std::size(INSIDE)];
        dbus_message_iter_open_container(&out, DBUS_TYPE_VARIANT, inside, &inner);
        appendValue(in, inner, inside, appended, depth + 1);
        dbus_message_iter_close_container(&out, &inner);
        break;
    }
    case 'a': {
        const std::string element = type.substr(1);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, element.c_str(), &inner);
        for (int count = depth < 3 ? in.byte() % 4 : 0; count > 0; --count) {
            appendValue(in, inner, element, appended, depth + 1);
        }
        dbus_message_iter_close_container(&out, &inner);
        break;
    }
    case '(':
    case '{':
        dbus_message_iter_open_container(&out, type[0] == '(' ? DBUS_TYPE_STRUCT : DBUS_TYPE_DICT_ENTRY, nullptr,
                                         &inner);
        appendValues(in, inner, type.substr(1, type.size() - 2), appended, depth + 1);
        dbus_message_iter_close_container(&out, &inner);
        break;
    default: require(false, "the fuzz target appends only the types it knows");
    }
}

// Each complete type of signature in turn, as libdbus splits it: "i", "a(so)", "v" of "ia(so)v".
void appendValues(Bytes& in, DBusMessageIter& out, const std::string& signature, Appended& appended, int depth) {
    if (signature.empty()) return;
    DBusSignatureIter types;
    dbus_signature_iter_init(&types, signature.c_str());
    do {
        char* type = dbus_signature_iter_get_signature(&types);
        appendValue(in, out, type, appended, depth);
        dbus_free(type);
    } while (dbus_signature_iter_next(&types));
}

// Arguments of other types than a method's own: a few of any kind.
std::string anySignature(Bytes& in) {
    static const char* const TYPES[] = {"i", "u", "s", "b", "n", "d", "o", "v", "as", "(so)", "a{sv}", "ai"};
    std::string signature;
    for (int count = in.byte() % 5; count > 0; --count) signature += TYPES[in.byte() % std::size(TYPES)];
    return signature;
}

// ---- The rules for answers.

// Every (so) in an answer is an object of the tree, the registry's socket, or the null reference.
void checkReferences(DBusMessageIter& values) {
    for (int type; (type = dbus_message_iter_get_arg_type(&values)) != DBUS_TYPE_INVALID;
         dbus_message_iter_next(&values)) {
        if (type != DBUS_TYPE_STRUCT && type != DBUS_TYPE_ARRAY && type != DBUS_TYPE_VARIANT &&
            type != DBUS_TYPE_DICT_ENTRY) {
            continue;
        }
        char* signature = dbus_message_iter_get_signature(&values);
        const bool reference = std::strcmp(signature, "(so)") == 0;
        dbus_free(signature);
        DBusMessageIter inner;
        dbus_message_iter_recurse(&values, &inner);
        if (!reference) {
            checkReferences(inner);
            continue;
        }
        const char* name = nullptr;
        const char* path = nullptr;
        dbus_message_iter_get_basic(&inner, &name);
        dbus_message_iter_next(&inner);
        dbus_message_iter_get_basic(&inner, &path);
        const bool ours = std::strcmp(name, tree.uniqueName) == 0 &&
                          std::find(objectPaths.begin(), objectPaths.end(), path) != objectPaths.end();
        const bool socket =
            tree.socketPath[0] && std::strcmp(name, tree.socketName) == 0 && std::strcmp(path, tree.socketPath) == 0;
        const bool none = !*name && std::strcmp(path, NULL_PATH) == 0;
        require(ours || socket || none, "a reference names an object of the tree, the registry's, or none");
    }
}

// The answer's arguments: strings and numbers in order.
struct Read {
    std::vector<std::string> strings;
    std::vector<long long> numbers;
};

Read readAnswer(DBusMessage* reply) {
    Read read;
    DBusMessageIter values;
    if (!dbus_message_iter_init(reply, &values)) return read;
    for (int type; (type = dbus_message_iter_get_arg_type(&values)) != DBUS_TYPE_INVALID;
         dbus_message_iter_next(&values)) {
        if (type == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&values, &text);
            read.strings.emplace_back(text);
        } else if (type == DBUS_TYPE_INT32) {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(&values, &number);
            read.numbers.push_back(number);
        } else if (type == DBUS_TYPE_BOOLEAN) {
            dbus_bool_t on = FALSE;
            dbus_message_iter_get_basic(&values, &on);
            read.numbers.push_back(on);
        }
    }
    return read;
}

// The display's Text answers, against its shown text.
void checkText(const std::string& member, const Appended& appended, DBusMessage* reply) {
    const DisplayText shown = displayText(false);
    const std::string text(shown.text.data(), shown.length);
    const long long length = static_cast<long long>(text.size());
    const Read read = readAnswer(reply);
    const auto piece = [&](long long from, long long to) {
        require(read.numbers.size() == 2 && read.strings.size() == 1, "a piece of text and its two ends");
        require(0 <= read.numbers[0] && read.numbers[0] <= read.numbers[1] && read.numbers[1] <= length,
                "a piece lies within the text");
        require(read.strings[0] == text.substr(static_cast<std::size_t>(read.numbers[0]),
                                               static_cast<std::size_t>(read.numbers[1] - read.numbers[0])),
                "a piece is the text between its ends");
        if (from >= 0) require(read.numbers[0] == from && read.numbers[1] == to, "the piece asked for");
    };
    const bool before = member == "GetTextBeforeOffset", after = member == "GetTextAfterOffset";
    if (member == "GetTextAtOffset" || member == "GetStringAtOffset" || before || after) {
        const long long offset = appended.numbers[0];
        if (appended.numbers[1] != 0) {
            // A larger unit than a character is the one line: nothing before it, nothing after it.
            piece(before || after ? (before ? 0 : length) : 0, before || after ? (before ? 0 : length) : length);
            return;
        }
        // The character at the offset, or the one before or after it, counted as numbers count; past either
        // end of the text, nothing at that end.
        const long long at = offset + (before ? -1 : (after ? 1 : 0));
        if (at < 0) {
            piece(0, 0);
        } else if (at >= length) {
            piece(length, length);
        } else {
            piece(at, at + 1);
        }
    } else if (member == "GetText") {
        require(read.strings.size() == 1 && text.find(read.strings[0]) != std::string::npos,
                "GetText gives a piece of the text");
        const long long start = appended.numbers[0], end = appended.numbers[1];
        if (0 <= start && start <= end && end <= length) {
            require(
                read.strings[0] == text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)),
                "GetText within the text gives that piece");
        }
        if (end == -1 && 0 <= start && start <= length) {
            require(read.strings[0] == text.substr(static_cast<std::size_t>(start)), "GetText to -1 goes to the end");
        }
    } else if (member == "GetCharacterAtOffset") {
        const long long offset = appended.numbers[0];
        const long long expected = offset >= 0 && offset < length ? text[static_cast<std::size_t>(offset)] : 0;
        require(read.numbers.size() == 1 && read.numbers[0] == expected, "the character at the offset, or 0");
    } else if (member == "GetAttributes" || member == "GetAttributeRun") {
        require(read.numbers.size() == 2 && 0 <= read.numbers[0] && read.numbers[0] <= read.numbers[1] &&
                    read.numbers[1] <= length,
                "an attribute run lies within the text");
    }
}

// A property's value: its published type, and the display's character count its text's length.
void checkProperty(const Name& property, const PropertyType& published, DBusMessageIter& variant) {
    require(dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_VARIANT, "a property's value is a variant");
    DBusMessageIter value;
    dbus_message_iter_recurse(&variant, &value);
    char* signature = dbus_message_iter_get_signature(&value);
    const bool typed = published.type == signature;
    dbus_free(signature);
    require(typed, "a property's value has its published type");
    if (property.first == TEXT && property.second == "CharacterCount") {
        dbus_int32_t count = -1;
        dbus_message_iter_get_basic(&value, &count);
        require(count == static_cast<int>(displayText(false).length), "the character count is the text's length");
    }
}

void checkProperties(int place, const std::string& member, const Appended& appended, DBusMessage* reply) {
    const Published& published = publishedAt[static_cast<std::size_t>(place)];
    const std::string interface = appended.strings.empty() ? "" : appended.strings[0];
    DBusMessageIter values, inner, entry;
    if (member == "Get") {
        const auto found = published.properties.find({interface, appended.strings[1]});
        if (found == published.properties.end()) {
            require(errorOf(reply) == DBUS_ERROR_UNKNOWN_PROPERTY, "a property not published is unknown");
            return;
        }
        require(isCall(reply) && signatureOf(reply) == "v", "a published property is given");
        dbus_message_iter_init(reply, &values);
        checkProperty(found->first, found->second, values);
    } else if (member == "GetAll") {
        require(isCall(reply) && signatureOf(reply) == "a{sv}", "GetAll gives a dictionary");
        std::set<std::string> expected, given;
        for (const auto& [name, type] : published.properties) {
            if (name.first == interface) expected.insert(name.second);
        }
        dbus_message_iter_init(reply, &values);
        dbus_message_iter_recurse(&values, &inner);
        for (; dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&inner)) {
            dbus_message_iter_recurse(&inner, &entry);
            const char* name = nullptr;
            dbus_message_iter_get_basic(&entry, &name);
            dbus_message_iter_next(&entry);
            require(given.insert(name).second, "GetAll gives each property once");
            const auto found = published.properties.find({interface, name});
            require(found != published.properties.end(), "GetAll gives only published properties");
            checkProperty(found->first, found->second, entry);
        }
        require(given == expected, "GetAll gives every published property of the interface");
    } else {
        const auto found = published.properties.find({interface, appended.strings[1]});
        if (isCall(reply)) {
            require(found != published.properties.end() && found->second.writable, "only a writable property is set");
            require(signatureOf(reply).empty(), "Set gives nothing back");
        } else {
            const std::string error = errorOf(reply);
            require(error == DBUS_ERROR_PROPERTY_READ_ONLY || error == DBUS_ERROR_UNKNOWN_PROPERTY ||
                        error == DBUS_ERROR_INVALID_ARGS,
                    "a property that cannot be set so is refused as such");
        }
    }
}

// The paths of an object's children, as GetChildren lists them.
std::vector<std::string> childrenOf(const std::string& path) {
    DBusMessage* children = ask(path, "org.a11y.atspi.Accessible", "GetChildren");
    std::vector<std::string> listed;
    DBusMessageIter values, inner, pair;
    dbus_message_iter_init(children, &values);
    dbus_message_iter_recurse(&values, &inner);
    for (; dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&inner)) {
        dbus_message_iter_recurse(&inner, &pair);
        dbus_message_iter_next(&pair);
        const char* child = nullptr;
        dbus_message_iter_get_basic(&pair, &child);
        listed.emplace_back(child);
    }
    dbus_message_unref(children);
    return listed;
}

// The path of the reference that is an answer's first argument.
std::string referencePath(DBusMessage* reply) {
    DBusMessageIter values, inner;
    dbus_message_iter_init(reply, &values);
    dbus_message_iter_recurse(&values, &inner);
    dbus_message_iter_next(&inner);
    const char* path = nullptr;
    dbus_message_iter_get_basic(&inner, &path);
    return path;
}

bool containsPoint(const std::string& path, const Appended& point) {
    DBusMessage* call = newCall(path, "org.a11y.atspi.Component", "Contains");
    const auto x = static_cast<dbus_int32_t>(point.numbers[0]), y = static_cast<dbus_int32_t>(point.numbers[1]);
    const auto coordinates = static_cast<dbus_uint32_t>(point.numbers[2]);
    dbus_message_append_args(call, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &coordinates,
                             DBUS_TYPE_INVALID);
    DBusMessage* contains = answer(call);
    dbus_message_unref(call);
    require(isCall(contains), "Contains is answered");
    const bool inside = readAnswer(contains).numbers == std::vector<long long>{1};
    dbus_message_unref(contains);
    return inside;
}

// Object-specific agreements between answers: a child by index is the child in the list of children, what is
// under a point is the child there, an action pressed is the key's, and a minimised window's objects are not
// showing.
void checkAgreement(int place, const Name& method, const Appended& appended, DBusMessage* reply) {
    const std::string& path = paths[static_cast<std::size_t>(place)];
    DBusMessageIter values, inner;
    if (method.second == "GetChildAtIndex") {
        const std::vector<std::string> listed = childrenOf(path);
        const long long index = appended.numbers[0];
        const bool listedChild = index >= 0 && index < static_cast<long long>(listed.size());
        require(referencePath(reply) == (listedChild ? listed[static_cast<std::size_t>(index)] : NULL_PATH),
                "the child at an index is that of the children, or none");
    } else if (method.second == "GetAccessibleAtPoint") {
        // A child that contains the point, or where none does (between two keys, where a click works the
        // key whose cell it is), any child or none; nothing outside the object.
        const std::string found = referencePath(reply);
        if (found != NULL_PATH) {
            require(containsPoint(path, appended), "what is under a point is within the object");
            if (containsPoint(found, appended)) return;
        } else if (!containsPoint(path, appended)) {
            return;
        }
        for (const std::string& child : childrenOf(path)) {
            require(!containsPoint(child, appended), "a child that contains the point is found there");
        }
    } else if (method.second == "DoAction") {
        const bool first = appended.numbers[0] == 0;
        require(readAnswer(reply).numbers == std::vector<long long>{first}, "only the one action is done");
        require(tree.pressedKey == (first ? place - 3 - ATSPI_FIRST_KEY : -1), "the action presses its key");
    } else if (method.second == "GetState" && place > 3) {
        dbus_message_iter_init(reply, &values);
        dbus_message_iter_recurse(&values, &inner);
        dbus_uint32_t words[2] = {0, 0};
        for (int i = 0; i < 2 && dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_UINT32; ++i) {
            dbus_message_iter_get_basic(&inner, &words[i]);
            dbus_message_iter_next(&inner);
        }
        for (const unsigned state : {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE}) {
            require(((words[state / 32] >> (state % 32)) & 1) == (tree.shown ? 1u : 0u),
                    "an object shows while the window is shown");
        }
    }
}

// ---- One step of the input: a message to the tree.

// A byte choosing the kind of path, then what it reads.
std::string pathFrom(Bytes& in, int& place) {
    place = -1;
    std::string path;
    switch (in.byte() % 8) {
    case 0:
    case 1:
    case 2:
    case 3: place = in.byte() % static_cast<int>(paths.size()); return paths[static_cast<std::size_t>(place)];
    case 4: path = OBJECT_PREFIX + in.text(); break;  // almost an object: 0042, 43, 2147483648, 1x
    case 5: path = paths[in.byte() % paths.size()] + "/" + in.text(); break;
    case 6: path = "/" + in.text(); break;
    default: path = OBJECT_PREFIX + std::to_string(static_cast<std::int32_t>(in.word())); break;
    }
    path.resize(std::strlen(path.c_str()));
    if (!dbus_validate_path(path.c_str(), nullptr)) path = "/";
    const auto known = std::find(paths.begin(), paths.end(), path);
    if (known != paths.end()) place = static_cast<int>(known - paths.begin());
    return path;
}

void sendCall(Bytes& in) {
    int place = -1;
    const std::string path = pathFrom(in, place);
    // A byte choosing how the method is named, then one choosing the method.
    const std::uint8_t naming = in.byte() % 8;
    Name method = methods[in.byte() % methods.size()];
    bool noInterface = false;
    switch (naming) {
    case 1: method.first = methods[in.byte() % methods.size()].first; break;  // a member on another interface
    case 2:
        if (in.byte() & 1) {
            method.second = in.text();
        } else {
            noInterface = true;
        }
        break;
    default: break;
    }
    method.second.resize(std::strlen(method.second.c_str()));
    if (!dbus_validate_member(method.second.c_str(), nullptr)) method.second = "Get";
    DBusMessage* call = newCall(path, noInterface ? nullptr : method.first.c_str(), method.second.c_str());

    const Published* published = place >= 0 ? &publishedAt[static_cast<std::size_t>(place)] : nullptr;
    const auto found = published ? published->methods.find(method) : std::map<Name, Signatures>::const_iterator();
    const bool listed = published && found != published->methods.end();
    // Mostly a method's own arguments; else any.
    const std::string signature = !listed || (in.byte() & 3) == 0 ? anySignature(in) : found->second.in;
    Appended appended;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(call, &arguments);
    appendValues(in, arguments, signature, appended, 0);

    const int before = tree.pressedKey;
    DBusMessage* reply = answer(call);
    if (noInterface) {
        require(!reply, "a call without an interface is left to libdbus");
    } else if (place < 0) {
        require(errorOf(reply) == DBUS_ERROR_UNKNOWN_OBJECT, "a path that is no object of the tree is unknown");
    } else if (!listed) {
        require(!reply, "a method the path does not publish is left to libdbus");
    } else if (signature != found->second.in) {
        require(errorOf(reply) == DBUS_ERROR_INVALID_ARGS, "other arguments than the method's are refused");
    } else if (method.first == PROPERTIES) {
        checkProperties(place, method.second, appended, reply);
    } else {
        require(isCall(reply), "a published method is answered");
        require(signatureOf(reply) == found->second.out, "an answer has the published results");
        if (method.first == TEXT) checkText(method.second, appended, reply);
        checkAgreement(place, method, appended, reply);
    }
    if (reply && isCall(reply)) {
        DBusMessageIter values;
        if (dbus_message_iter_init(reply, &values)) checkReferences(values);
    }
    require(tree.pressedKey == before || (listed && method.second == "DoAction" && signature == "i"),
            "only an action presses a key");
    if (reply) dbus_message_unref(reply);
    dbus_message_unref(call);
    // As the bridge does once the answer has gone: the key is pressed.
    if (tree.pressedKey >= 0) {
        pressAccessibleKey(tree.pressedKey);
        tree.pressedKey = -1;
    }
}

// A message that is no call: a signal, or an answer or error as if to a call of ours.
void sendOther(Bytes& in) {
    int place = -1;
    const std::string path = pathFrom(in, place);
    const Name& method = methods[in.byte() % methods.size()];
    DBusMessage* message = nullptr;
    DBusMessage* call = newCall(path, method.first.c_str(), method.second.c_str());
    switch (in.byte() % 3) {
    case 0: message = dbus_message_new_signal(path.c_str(), method.first.c_str(), method.second.c_str()); break;
    case 1: message = dbus_message_new_method_return(call); break;
    default: message = dbus_message_new_error(call, DBUS_ERROR_FAILED, "no"); break;
    }
    dbus_message_unref(call);
    require(message != nullptr, "libdbus makes the message");
    dbus_message_set_serial(message, 1);
    DBusMessage* reply = atspiReply(tree, message);
    require(!reply, "only calls are answered");
    dbus_message_unref(message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("DBUS_FATAL_WARNINGS", "1", 1);  // a libdbus check that fails ends the run, as a finding
    tree.dbus = loadDbusLibrary();
    require(tree.dbus != nullptr, "libdbus loads");
    fuzz::startCounting();
    std::snprintf(tree.uniqueName, sizeof tree.uniqueName, ":1.7");
    paths = {"/org/a11y/atspi", "/org/a11y/atspi/accessible", "/org/a11y/atspi/cache"};
    for (int object = 0; object < ATSPI_OBJECT_COUNT; ++object) {
        char path[48];
        atspiPath(object, path);
        paths.emplace_back(path);
        objectPaths.emplace_back(path);
    }
    std::set<Name> all;
    std::set<std::string> words = {"", "org.a11y.atspi.Accessible", "org.a11y.atspi.Application"};
    for (const std::string& path : paths) {
        DBusMessage* introspection = ask(path, "org.freedesktop.DBus.Introspectable", "Introspect");
        const Read read = readAnswer(introspection);
        dbus_message_unref(introspection);
        require(read.strings.size() == 1, "introspection data is one text");
        publishedAt.push_back(readIntrospection(read.strings[0]));
        for (const auto& [name, signatures] : publishedAt.back().methods) {
            all.insert(name);
            words.insert(name.first);
        }
        for (const auto& [name, type] : publishedAt.back().properties) {
            words.insert(name.first);
            words.insert(name.second);
        }
    }
    require(all.size() > 50, "the tree publishes its methods");
    methods.assign(all.begin(), all.end());
    names.assign(words.begin(), words.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startCounting();
    tree.focused = tree.shown = true;
    tree.scale = 1;
    tree.applicationId = 0;
    tree.pressedKey = -1;
    std::snprintf(tree.socketName, sizeof tree.socketName, ":1.0");
    std::snprintf(tree.socketPath, sizeof tree.socketPath, "/org/a11y/atspi/accessible/root");
    Bytes in(data, size);
    for (int steps = 0; !in.done() && steps < 256; ++steps) {
        const std::uint8_t step = in.byte();
        switch (step % 8) {
        case 5: typeKey(in.byte()); break;
        case 6:
            tree.focused = step & 0x10;
            tree.shown = step & 0x20;
            tree.scale = 1 + in.byte() % 16;
            if (step & 0x40) tree.socketPath[0] = tree.socketName[0] = '\0';
            break;
        case 7: sendOther(in); break;
        default: sendCall(in); break;
        }
    }
    return 0;
}
