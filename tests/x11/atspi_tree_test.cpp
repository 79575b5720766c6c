// The accessible tree's answers, from messages made here and handed to it without a bus: offsets at the ends
// of int, arguments of the wrong types, paths that are not the tree's own, introspection data, children out
// of range, extents at a scale, the states of a minimised window and the display's description.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "atspi_tree.h"
#include "shell.h"

namespace zifferon {
namespace {

constexpr char BUS_NAME[] = ":1.7";

class AtspiTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.dbus = loadDbusLibrary();
        if (!tree.dbus) GTEST_SKIP() << "libdbus-1.so.3 cannot be loaded";
        ASSERT_EQ(startShell(BackendEffects{}), nullptr);
        typeKey(0x1B);  // clear all, after the keys of a test before this one in the same process
        std::snprintf(tree.uniqueName, sizeof tree.uniqueName, "%s", BUS_NAME);
    }
    void TearDown() override {
        for (DBusMessage* message : messages) dbus_message_unref(message);
    }
    // A call of interface.member on path; arguments are appended with the libdbus calls after it.
    DBusMessage* message(const std::string& path, const char* interface, const char* member) {
        DBusMessage* made = dbus_message_new_method_call(BUS_NAME, path.c_str(), interface, member);
        dbus_message_set_serial(made, static_cast<dbus_uint32_t>(messages.size() + 1));  // as if it was sent
        messages.push_back(made);
        return made;
    }
    // The tree's answer, kept for the test's end; nullptr when it leaves the message to libdbus.
    DBusMessage* answer(DBusMessage* call) {
        DBusMessage* reply = atspiReply(tree, call);
        if (reply) messages.push_back(reply);
        return reply;
    }
    std::string errorOf(DBusMessage* reply) {
        if (!reply) return "(left to libdbus)";
        const char* name = dbus_message_get_error_name(reply);
        return name ? name : "";
    }
    static std::string objectPath(int object) {
        char path[48];
        atspiPath(object, path);
        return path;
    }

    AtspiTree tree;
    std::vector<DBusMessage*> messages;
};

void append(DBusMessage* message, int type, const void* value) {
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message, &arguments);
    dbus_message_iter_append_basic(&arguments, type, value);
}

// (so) from the answer's first argument.
std::string reference(DBusMessage* reply) {
    DBusMessageIter arguments, pair;
    if (!reply || !dbus_message_has_signature(reply, "(so)")) return "not a reference";
    dbus_message_iter_init(reply, &arguments);
    dbus_message_iter_recurse(&arguments, &pair);
    const char* name = nullptr;
    const char* path = nullptr;
    dbus_message_iter_get_basic(&pair, &name);
    dbus_message_iter_next(&pair);
    dbus_message_iter_get_basic(&pair, &path);
    return std::string(name) + " " + path;
}

struct TextRow {
    const char* name;
    const char* member;
    int offset;
    const char* text;
    int start, end;
};

// The display shows "12". The character after INT_MAX and the one before INT_MIN are no int: both are past
// an end of the text, not wrapped round to the other.
const TextRow TEXT_ROWS[] = {
    {"AfterTheLastInt", "GetTextAfterOffset", INT_MAX, "", 2, 2},
    {"BeforeTheFirstInt", "GetTextBeforeOffset", INT_MIN, "", 0, 0},
    {"AfterTheFirstInt", "GetTextAfterOffset", INT_MIN, "", 0, 0},
    {"BeforeTheLastInt", "GetTextBeforeOffset", INT_MAX, "", 2, 2},
    {"AtTheLastInt", "GetTextAtOffset", INT_MAX, "", 2, 2},
    {"AfterTheFirstCharacter", "GetTextAfterOffset", 0, "2", 1, 2},
    {"BeforeTheSecondCharacter", "GetTextBeforeOffset", 1, "1", 0, 1},
};

TEST_F(AtspiTreeTest, TextOffsetsAtTheEndsOfIntStayInTheText) {
    typeKey('1');
    typeKey('2');
    for (const TextRow& row : TEXT_ROWS) {
        SCOPED_TRACE(row.name);
        DBusMessage* call = message(objectPath(ATSPI_DISPLAY), "org.a11y.atspi.Text", row.member);
        const dbus_int32_t offset = row.offset;
        const dbus_uint32_t boundary = 0;  // a character
        dbus_message_append_args(call, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &boundary, DBUS_TYPE_INVALID);
        DBusMessage* reply = answer(call);
        ASSERT_TRUE(reply && dbus_message_has_signature(reply, "sii")) << errorOf(reply);
        const char* text = nullptr;
        dbus_int32_t start = -1, end = -1;
        ASSERT_TRUE(dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INT32, &start,
                                          DBUS_TYPE_INT32, &end, DBUS_TYPE_INVALID));
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

// A known method called with other arguments is refused as such; an unknown one is left to libdbus, which
// answers UnknownMethod.
TEST_F(AtspiTreeTest, ArgumentsOfTheWrongTypesAreInvalidArgs) {
    const char* text = "0";
    const dbus_int32_t zero = 0;
    DBusMessage* byName = message(objectPath(ATSPI_FRAME), "org.a11y.atspi.Accessible", "GetChildAtIndex");
    append(byName, DBUS_TYPE_STRING, &text);
    EXPECT_EQ(errorOf(answer(byName)), DBUS_ERROR_INVALID_ARGS);
    DBusMessage* none = message(objectPath(ATSPI_FRAME), "org.a11y.atspi.Component", "GetExtents");
    EXPECT_EQ(errorOf(answer(none)), DBUS_ERROR_INVALID_ARGS);
    DBusMessage* extra = message(objectPath(ATSPI_FRAME), "org.a11y.atspi.Accessible", "GetChildren");
    append(extra, DBUS_TYPE_INT32, &zero);
    EXPECT_EQ(errorOf(answer(extra)), DBUS_ERROR_INVALID_ARGS);
    DBusMessage* property = message(objectPath(ATSPI_FRAME), DBUS_INTERFACE_PROPERTIES, "Get");
    append(property, DBUS_TYPE_STRING, &text);
    EXPECT_EQ(errorOf(answer(property)), DBUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(answer(message(objectPath(ATSPI_FRAME), "org.a11y.atspi.Accessible", "Explode")), nullptr);
    // A key has no Text: its methods are unknown there.
    EXPECT_EQ(answer(message(objectPath(ATSPI_FIRST_KEY), "org.a11y.atspi.Text", "GetNSelections")), nullptr);
}

// Only the paths the tree writes name objects: the last key is 42, and neither 042 nor 0 nor 43 is anything.
TEST_F(AtspiTreeTest, OnlyTheTreesOwnPathsNameObjects) {
    const std::string prefix = "/org/a11y/atspi/accessible/";
    for (const std::string& path : {prefix + "0042", prefix + "042", prefix + "0", prefix + "43",
                                    prefix + "99999999999", prefix + "1a", std::string("/org/a11y/atspi/cache/1")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(errorOf(answer(message(path, "org.a11y.atspi.Accessible", "GetRole"))), DBUS_ERROR_UNKNOWN_OBJECT);
    }
    DBusMessage* last = answer(message(prefix + "42", "org.a11y.atspi.Accessible", "GetRole"));
    ASSERT_TRUE(last && dbus_message_has_signature(last, "u")) << errorOf(last);
}

std::string introspected(DBusMessage* reply) {
    const char* xml = nullptr;
    if (!reply || !dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID)) return "";
    return xml;
}

struct IntrospectRow {
    const char* name;
    std::string path;
    std::vector<std::string> holds;  // pieces of the XML
};

// Every path says what it holds: the paths below it, or its object's interfaces with each method's
// arguments and each property's type.
TEST_F(AtspiTreeTest, EveryPathIsIntrospected) {
    const IntrospectRow rows[] = {
        {"Bridge", "/org/a11y/atspi", {"<node name=\"accessible\"/>", "<node name=\"cache\"/>"}},
        {"Objects",
         "/org/a11y/atspi/accessible",
         {"<node name=\"root\"/>", "<node name=\"1\"/>", "<node name=\"42\"/>"}},
        {"Cache",
         "/org/a11y/atspi/cache",
         {"<method name=\"GetItems\"><arg direction=\"out\" type=\"a((so)(so)(so)iiassusau)\"/></method>"}},
        {"Root",
         objectPath(ATSPI_ROOT),
         {"<interface name=\"org.a11y.atspi.Application\">",
          "<property name=\"Id\" type=\"i\" access=\"readwrite\"/>"}},
        {"Display",
         objectPath(ATSPI_DISPLAY),
         {"<interface name=\"org.a11y.atspi.Text\">",
          "<method name=\"GetTextAfterOffset\"><arg direction=\"in\" type=\"i\"/><arg direction=\"in\" type=\"u\"/>"
          "<arg direction=\"out\" type=\"s\"/><arg direction=\"out\" type=\"i\"/><arg direction=\"out\" type=\"i\"/>"
          "</method>"}},
        {"Key",
         objectPath(ATSPI_OBJECT_COUNT - 1),
         {"<interface name=\"org.a11y.atspi.Action\">",
          "<method name=\"DoAction\"><arg direction=\"in\" type=\"i\"/><arg direction=\"out\" type=\"b\"/></method>",
          "<property name=\"Parent\" type=\"(so)\" access=\"read\"/>",
          "<interface name=\"org.freedesktop.DBus.Properties\">"}},
    };
    for (const IntrospectRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string xml = introspected(answer(message(row.path, DBUS_INTERFACE_INTROSPECTABLE, "Introspect")));
        EXPECT_EQ(xml.rfind("<!DOCTYPE node", 0), 0u) << xml;
        EXPECT_EQ(xml.substr(xml.size() - 7), "</node>");
        for (const std::string& piece : row.holds)
            EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    }
    const std::string key =
        introspected(answer(message(objectPath(ATSPI_FIRST_KEY), DBUS_INTERFACE_INTROSPECTABLE, "Introspect")));
    EXPECT_EQ(key.find("org.a11y.atspi.Text"), std::string::npos);
}

struct SetRow {
    const char* name;
    int object;
    const char* interface;
    const char* property;
    int type;           // of the value
    const char* error;  // "" when it is set
};

// The registry writes the application's Id, and nothing else can be written: an Id of another interface
// (Accessible's, none's), or one that is no number, changes nothing.
TEST_F(AtspiTreeTest, OnlyTheApplicationsIdIsWritten) {
    const SetRow rows[] = {
        {"ApplicationId", ATSPI_ROOT, "org.a11y.atspi.Application", "Id", DBUS_TYPE_INT32, ""},
        {"AccessiblesId", ATSPI_ROOT, "org.a11y.atspi.Accessible", "Id", DBUS_TYPE_INT32,
         DBUS_ERROR_PROPERTY_READ_ONLY},
        {"NoInterfacesId", ATSPI_ROOT, "", "Id", DBUS_TYPE_INT32, DBUS_ERROR_PROPERTY_READ_ONLY},
        {"IdAsText", ATSPI_ROOT, "org.a11y.atspi.Application", "Id", DBUS_TYPE_STRING, DBUS_ERROR_PROPERTY_READ_ONLY},
        {"TheFramesName", ATSPI_FRAME, "org.a11y.atspi.Accessible", "Name", DBUS_TYPE_STRING,
         DBUS_ERROR_PROPERTY_READ_ONLY},
    };
    dbus_int32_t next = 41;
    for (const SetRow& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = tree.applicationId;
        ++next;
        DBusMessage* call = message(objectPath(row.object), DBUS_INTERFACE_PROPERTIES, "Set");
        DBusMessageIter arguments, variant;
        dbus_message_iter_init_append(call, &arguments);
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &row.interface);
        dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &row.property);
        const char* text = "42";
        dbus_message_iter_open_container(&arguments, DBUS_TYPE_VARIANT, row.type == DBUS_TYPE_INT32 ? "i" : "s",
                                         &variant);
        if (row.type == DBUS_TYPE_INT32) {
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &next);
        } else {
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text);
        }
        dbus_message_iter_close_container(&arguments, &variant);
        DBusMessage* reply = answer(call);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(errorOf(reply), row.error);
        EXPECT_EQ(tree.applicationId, *row.error ? before : next);
    }
}

// A child index at the count, or below zero, is no child: the null reference, for the root and the frame.
TEST_F(AtspiTreeTest, AChildOutOfRangeIsTheNullReference) {
    for (const int object : {int(ATSPI_ROOT), int(ATSPI_FRAME)}) {
        DBusMessage* count = answer([&] {
            DBusMessage* call = message(objectPath(object), DBUS_INTERFACE_PROPERTIES, "Get");
            const char* interface = "org.a11y.atspi.Accessible";
            const char* name = "ChildCount";
            dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
            return call;
        }());
        ASSERT_TRUE(count && dbus_message_has_signature(count, "v"));
        DBusMessageIter arguments, value;
        dbus_message_iter_init(count, &arguments);
        dbus_message_iter_recurse(&arguments, &value);
        dbus_int32_t children = 0;
        dbus_message_iter_get_basic(&value, &children);
        for (const dbus_int32_t index : {children, dbus_int32_t{-1}, dbus_int32_t{INT_MIN}, dbus_int32_t{INT_MAX}}) {
            SCOPED_TRACE(std::to_string(object) + " child " + std::to_string(index));
            DBusMessage* call = message(objectPath(object), "org.a11y.atspi.Accessible", "GetChildAtIndex");
            append(call, DBUS_TYPE_INT32, &index);
            EXPECT_EQ(reference(answer(call)), " /org/a11y/atspi/null");
        }
        DBusMessage* call = message(objectPath(object), "org.a11y.atspi.Accessible", "GetChildAtIndex");
        const dbus_int32_t lastChild = children - 1;
        append(call, DBUS_TYPE_INT32, &lastChild);
        EXPECT_EQ(reference(answer(call)), std::string(BUS_NAME) + " " +
                                               objectPath(object == ATSPI_ROOT ? ATSPI_FRAME : ATSPI_OBJECT_COUNT - 1));
    }
}

// At scale 2 every key's extents are its face rectangle doubled, sizes as well as positions, and the frame
// finds that key under the middle of them.
TEST_F(AtspiTreeTest, ExtentsAndHitsFollowTheScale) {
    for (const int scale : {1, 2, 3}) {
        tree.scale = scale;
        for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
            const AccessibleKey& key = ACCESSIBLE_KEYS[static_cast<std::size_t>(i)];
            SCOPED_TRACE(std::string(key.name) + " at scale " + std::to_string(scale));
            DBusMessage* call = message(objectPath(ATSPI_FIRST_KEY + i), "org.a11y.atspi.Component", "GetExtents");
            const dbus_uint32_t window = 1;
            append(call, DBUS_TYPE_UINT32, &window);
            DBusMessage* reply = answer(call);
            ASSERT_TRUE(reply && dbus_message_has_signature(reply, "(iiii)"));
            DBusMessageIter arguments, box;
            dbus_message_iter_init(reply, &arguments);
            dbus_message_iter_recurse(&arguments, &box);
            dbus_int32_t extents[4];
            for (dbus_int32_t& value : extents) {
                dbus_message_iter_get_basic(&box, &value);
                dbus_message_iter_next(&box);
            }
            EXPECT_EQ(extents[0], key.face.x * scale);
            EXPECT_EQ(extents[1], key.face.y * scale);
            EXPECT_EQ(extents[2], key.face.width * scale);
            EXPECT_EQ(extents[3], key.face.height * scale);
            DBusMessage* hit = message(objectPath(ATSPI_FRAME), "org.a11y.atspi.Component", "GetAccessibleAtPoint");
            const dbus_int32_t x = extents[0] + extents[2] / 2, y = extents[1] + extents[3] / 2;
            dbus_message_append_args(hit, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_UINT32, &window,
                                     DBUS_TYPE_INVALID);
            EXPECT_EQ(reference(answer(hit)), std::string(BUS_NAME) + " " + objectPath(ATSPI_FIRST_KEY + i));
        }
    }
}

// The states of the display, as words of bits: a minimised window shows nothing.
std::vector<dbus_uint32_t> statesOf(DBusMessage* reply) {
    std::vector<dbus_uint32_t> words;
    DBusMessageIter arguments, array;
    if (!reply || !dbus_message_has_signature(reply, "au")) return words;
    dbus_message_iter_init(reply, &arguments);
    dbus_message_iter_recurse(&arguments, &array);
    for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_UINT32; dbus_message_iter_next(&array)) {
        dbus_uint32_t word = 0;
        dbus_message_iter_get_basic(&array, &word);
        words.push_back(word);
    }
    return words;
}

TEST_F(AtspiTreeTest, AMinimisedWindowIsNeitherShowingNorVisible) {
    const dbus_uint32_t bits = (1u << ATSPI_STATE_SHOWING) | (1u << ATSPI_STATE_VISIBLE);
    for (const bool shown : {true, false, true}) {
        tree.shown = shown;
        for (const int object : {int(ATSPI_FRAME), int(ATSPI_DISPLAY), ATSPI_OBJECT_COUNT - 1}) {
            const auto words = statesOf(answer(message(objectPath(object), "org.a11y.atspi.Accessible", "GetState")));
            ASSERT_EQ(words.size(), 2u);
            EXPECT_EQ(words[0] & bits, shown ? bits : 0u) << object << (shown ? " shown" : " minimised");
        }
    }
}

// The display's description is what is pending and the memory; a key's says what it does.
TEST_F(AtspiTreeTest, TheDisplaysDescriptionSaysWhatIsPendingAndTheMemory) {
    const auto description = [&](int object) {
        DBusMessage* call = message(objectPath(object), DBUS_INTERFACE_PROPERTIES, "Get");
        const char* interface = "org.a11y.atspi.Accessible";
        const char* name = "Description";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage* reply = answer(call);
        DBusMessageIter arguments, value;
        if (!reply || !dbus_message_has_signature(reply, "v")) return std::string("no answer");
        dbus_message_iter_init(reply, &arguments);
        dbus_message_iter_recurse(&arguments, &value);
        const char* text = nullptr;
        dbus_message_iter_get_basic(&value, &text);
        return std::string(text);
    };
    EXPECT_EQ(description(ATSPI_DISPLAY), "");
    for (const char code : {'1', '5', 't', '&'}) typeKey(static_cast<std::uint16_t>(code));
    EXPECT_EQ(description(ATSPI_DISPLAY), spokenDetails().text.data());
    EXPECT_EQ(description(ATSPI_DISPLAY), "pending and; memory 15");
    EXPECT_EQ(description(ATSPI_FIRST_KEY), ACCESSIBLE_KEYS[0].description);
}

}  // namespace
}  // namespace zifferon
