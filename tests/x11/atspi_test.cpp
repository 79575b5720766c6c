// Zifferon as screen readers meet it on Linux, each test in a desktop session of its own (atspi_session.h):
// a pyatspi client walks the tree, presses keys by name and hears the events; without a bus, or with NO_AT_BRIDGE,
// libdbus is never loaded; a bus that dies or never answers leaves the calculator working, and one that stops
// reading is waited for. The expected names and descriptions are the shell's model's.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "atspi_peer.h"
#include "atspi_session.h"
#include "shell.h"
#include "x_client.h"

namespace zifferon::atspi {
namespace {

using nlohmann::json;
using window_support::XClient;

const milliseconds LAST_RESORT(60000);

json parsed(const Finished& run) {
    EXPECT_TRUE(run.exited && run.code == 0) << run.err << run.out;
    try {
        return json::parse(run.out);
    } catch (const json::exception&) {
        ADD_FAILURE() << "not JSON: " << run.out << run.err;
        return json::object();
    }
}

bool hasState(const json& object, const char* state) {
    for (const auto& s : object["states"]) {
        if (s == state) return true;
    }
    return false;
}

// A window's top-left corner on the screen.
void originOf(XClient& x, Window window, int& originX, int& originY) {
    Window child;
    XTranslateCoordinates(x.raw(), window, DefaultRootWindow(x.raw()), 0, 0, &originX, &originY, &child);
}

class AtspiTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = window_support::missingPrograms({"dbus-daemon", "python3"});
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    void start(const SessionOptions& options = {}, const std::vector<std::string>& extra = {}) {
        session = std::make_unique<AtspiSession>(options);
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(x->connected());
        pid = session->startZifferon(extra);
        window = x->windowOf(pid, LAST_RESORT);
        ASSERT_NE(window, 0u) << "no Zifferon window";
    }
    // Types keys through XTEST and waits for the paint they cause, so that everything after the first paint
    // has run.
    void typeAndWaitForPaint(const std::string& keys) {
        ASSERT_TRUE(x->watchPaints(window));
        const long before = x->paints();
        x->activate(window);
        ASSERT_TRUE(x->type(keys));
        ASSERT_TRUE(window_support::waitUntil([&] { return x->paints() > before; }, LAST_RESORT));
    }
    std::unique_ptr<AtspiSession> session;
    std::unique_ptr<XClient> x;
    pid_t pid = -1;
    Window window = None;
};

// The binding a screen reader reads for a key: its X keysym, in AT-SPI's accelerator place.
struct Binding {
    const char* key;
    const char* binding;
};
const Binding BINDINGS[] = {
    {"clear all", ";;Escape"},      {"delete", ";;BackSpace"}, {"divide", ";;slash"},  {"or", ";;bar"},
    {"invert", ";;asciitilde"},     {"decimal", ";;D"},        {"hex digit D", ";;d"}, {"7", ";;7"},
    {"change sign", ";;underscore"}};

void expectTree(const json& tree, XClient& x, Window window, int scale = 1) {
    EXPECT_EQ(tree["application"]["name"], "zifferon");
    EXPECT_EQ(tree["application"]["role"], "application");
    const json& frame = tree["frame"];
    EXPECT_EQ(frame["name"], "Zifferon");
    EXPECT_EQ(frame["role"], "frame");
    EXPECT_EQ(frame["children"], 1 + ACCESSIBLE_KEY_COUNT);
    int originX = 0, originY = 0;
    originOf(x, window, originX, originY);
    EXPECT_EQ(frame["extents"], json::array({originX, originY, FACE_WIDTH * scale, FACE_HEIGHT * scale}));
    ASSERT_EQ(tree["children"].size(), static_cast<std::size_t>(1 + ACCESSIBLE_KEY_COUNT));

    const json& display = tree["children"][0];
    EXPECT_EQ(display["role"], "status bar");
    EXPECT_EQ(display["name"], "blank");
    EXPECT_EQ(display["text"], "");
    for (const char* state : {"enabled", "showing", "visible", "focusable", "read only", "single line"}) {
        EXPECT_TRUE(hasState(display, state)) << state;
    }
    EXPECT_EQ(display["extents"],
              json::array({originX + DISPLAY_FACE_RECT.x * scale, originY + DISPLAY_FACE_RECT.y * scale,
                           DISPLAY_FACE_RECT.width * scale, DISPLAY_FACE_RECT.height * scale}));
    EXPECT_EQ(display["atMiddle"], "blank");

    for (int i = 0; i < ACCESSIBLE_KEY_COUNT; ++i) {
        const AccessibleKey& key = ACCESSIBLE_KEYS[static_cast<std::size_t>(i)];
        const json& button = tree["children"][static_cast<std::size_t>(1 + i)];
        SCOPED_TRACE(key.name);
        EXPECT_EQ(button["name"], key.name);
        EXPECT_EQ(button["role"], "push button");
        EXPECT_EQ(button["description"], key.description);
        EXPECT_TRUE(hasState(button, "enabled") && hasState(button, "showing") && hasState(button, "sensitive"));
        EXPECT_EQ(button["extents"], json::array({originX + key.face.x * scale, originY + key.face.y * scale,
                                                  key.face.width * scale, key.face.height * scale}));
        EXPECT_EQ(button["atMiddle"], key.name);
        ASSERT_EQ(button["actions"].size(), 1u);
        EXPECT_EQ(button["actions"][0]["name"], "click");
        EXPECT_EQ(button["actions"][0]["description"], key.description);
        const std::string binding = button["actions"][0]["binding"];
        EXPECT_GT(binding.size(), 2u);
        for (const Binding& row : BINDINGS) {
            if (std::string(row.key) == key.name) {
                EXPECT_EQ(binding, row.binding);
            }
        }
    }
}

TEST_F(AtspiTest, AClientWalksTheFrameTheDisplayAndEveryKey) {
    start();
    expectTree(parsed(session->client({"walk"})), *x, window);
}

// At Xft.dpi 192 the face is drawn at scale 2, and so is every extent: positions and sizes, and the key found
// under the middle of each is that key.
TEST_F(AtspiTest, ExtentsAreScaledWithTheFace) {
    session = std::make_unique<AtspiSession>();
    x = std::make_unique<XClient>(session->display());
    ASSERT_EQ(x->tool({"xrdb", "-merge"}, "Xft.dpi: 192\n").code, 0);
    pid = session->startZifferon();
    window = x->windowOf(pid, LAST_RESORT);
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    x->size(window, width, height);
    ASSERT_EQ(width, 2 * FACE_WIDTH);
    expectTree(parsed(session->client({"walk"})), *x, window, 2);
}

// With nothing on the root window the program asks the session bus where the accessibility bus is.
TEST_F(AtspiTest, TheSessionBusAloneLeadsToTheAccessibilityBus) {
    session = std::make_unique<AtspiSession>();
    x = std::make_unique<XClient>(session->display());
    XDeleteProperty(x->raw(), DefaultRootWindow(x->raw()), XInternAtom(x->raw(), "AT_SPI_BUS", False));
    XSync(x->raw(), False);
    pid = session->startZifferon();
    window = x->windowOf(pid, LAST_RESORT);
    ASSERT_NE(window, 0u);
    expectTree(parsed(session->client({"walk"})), *x, window);
}

// Each press by name is the key itself, and each is answered once: a change of the display as its text
// replaced and then its name, a refused key (which rings the bell) as "refused", an operator by its word.
// The names that are no text between them make a screen reader forget the last one, and are left out here.
TEST_F(AtspiTest, KeysPressedByNameWorkTheCalculatorAndAnnounceTheDisplay) {
    start();
    const json result =
        parsed(session->client({"press", "hexadecimal=hex 0", "hex digit D=hex D", "hex digit E=hex D E",
                                "hex digit A=hex D E A.", "hex digit D=hex D E A. D", "decimal=57,005",
                                "clear all=blank", "7=7", "hex digit A=", "plus=", "8=8", "equals=15"}));
    EXPECT_EQ(result["text"], "15");
    EXPECT_EQ(result["name"], "15");
    std::vector<std::string> names, texts;
    for (const auto& event : result["events"]) {
        if (event["source"] == "Zifferon") continue;  // the frame's own focus
        const std::string type = event["type"];
        if (type == "object:property-change:accessible-name" && event["data"] != "") names.push_back(event["data"]);
        if (type.rfind("object:text-changed", 0) == 0) {
            texts.push_back(type.substr(20) + " " + std::string(event["data"]));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"hex 0", "hex D", "hex D E", "hex D E A.", "hex D E A. D", "57,005",
                                               "blank", "7", "refused", "plus", "8", "15"}));
    // A blank display's empty text is neither deleted nor inserted.
    EXPECT_EQ(texts, (std::vector<std::string>{"insert 0x0", "delete 0x0", "insert 0xD", "delete 0xD", "insert 0xDE",
                                               "delete 0xDE", "insert 0xDEA", "delete 0xDEA", "insert 0xDEAD",
                                               "delete 0xDEAD", "insert 57,005", "delete 57,005", "insert 7",
                                               "delete 7", "insert 8", "delete 8", "insert 15"}));
    EXPECT_TRUE(window_support::waitUntil([&] { return x->bells() >= 1; }, LAST_RESORT));
    EXPECT_EQ(x->bells(), 1);  // hex digit A in decimal
}

// Another program's window taking the focus and giving it back, through the window manager.
TEST_F(AtspiTest, TheDisplayFollowsTheWindowsFocus) {
    start();
    const pid_t logo = session->start({"xlogo"});
    Window other = None;
    ASSERT_TRUE(window_support::waitUntil(
        [&] {
            const Finished found = x->tool({"xdotool", "search", "--onlyvisible", "--class", "xlogo"});
            other = std::strtoul(found.out.c_str(), nullptr, 10);
            return other != None;
        },
        LAST_RESORT))
        << "no xlogo window (pid " << logo << ")";
    const json result = parsed(session->client({"focus", std::to_string(other), std::to_string(window)}));
    std::vector<std::string> seen;
    for (const auto& event : result["events"]) {
        const std::string type = event["type"];
        if (type == "object:state-changed:focused" || type == "object:state-changed:active" ||
            type.rfind("window:", 0) == 0) {
            seen.push_back(type + " " + std::to_string(int(event["detail1"])) + " " + std::string(event["source"]));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"object:state-changed:active 0 Zifferon",
                                              "object:state-changed:focused 0 blank", "window:deactivate 0 Zifferon",
                                              "window:activate 0 Zifferon", "object:state-changed:active 1 Zifferon",
                                              "object:state-changed:focused 1 blank"}));
    const json without = {{"states", result["statesWithout"]}}, with = {{"states", result["statesWith"]}};
    EXPECT_FALSE(hasState(without, "focused"));
    EXPECT_TRUE(hasState(with, "focused"));
}

struct Start {
    const char* name;
    bool sessionBus, accessibilityBus;
    const char* extra;  // an environment variable, or ""
    bool loadsLibdbus;
};

const Start STARTS[] = {
    {"NoBusLoadsNothing", false, false, "", false},
    {"NoAtBridgeLoadsNothing", true, true, "NO_AT_BRIDGE=1", false},
    {"AnnouncedBusLoadsLibdbus", true, true, "", true},
};

void PrintTo(const Start& row, std::ostream* out) { *out << row.name; }

class AtspiStartTest : public AtspiTest, public ::testing::WithParamInterface<Start> {};

// Whether libdbus is in the program once its first paint has run.
TEST_P(AtspiStartTest, LibdbusOnlyWhenABusIsAnnounced) {
    const Start& row = GetParam();
    start({row.sessionBus, row.accessibilityBus},
          *row.extra ? std::vector<std::string>{row.extra} : std::vector<std::string>{});
    typeAndWaitForPaint("7");
    EXPECT_EQ(mapsLibdbus(pid), row.loadsLibdbus);
}

INSTANTIATE_TEST_SUITE_P(Atspi, AtspiStartTest, ::testing::ValuesIn(STARTS),
                         [](const auto& info) { return std::string(info.param.name); });

// Clears, works 12 + 3 = and copies the result through the keyboard; the clipboard shows that the calculator
// still works.
void expectWorkingCalculator(XClient& x, Window window) {
    x.activate(window);
    ASSERT_TRUE(x.key("Escape"));
    ASSERT_TRUE(x.type("12+3=P"));
    EXPECT_TRUE(window_support::waitUntil(
        [&] {
            const auto text = x.clipboard();
            return text && *text == "15";
        },
        LAST_RESORT));
}

// The accessibility bus's connections of the process, as the bus itself tells them.
std::vector<std::string> busConnections(AtspiSession& session, pid_t pid) {
    const json connected = parsed(session.client({"connected", std::to_string(pid)}));
    return connected.value("connections", std::vector<std::string>{"no answer"});
}

// Whether any client of the display has asked for window's focus changes (this test's own connection does
// not).
bool focusFollowed(XClient& x, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x.raw(), window, &attributes) && (attributes.all_event_masks & FocusChangeMask);
}

// With a session bus whose org.a11y.Status asks for nothing, the program joins no accessibility bus (the
// launcher's bus has no connection of it) and does not follow its window's focus, so nothing of the bridge
// runs on a key or a change of focus; turning IsEnabled on makes it join and register, turning it off makes
// it leave.
TEST_F(AtspiTest, TheAccessibilityStatusTurnsTheBridgeOnAndOff) {
    SessionOptions options;
    options.accessibilityEnabled = false;
    start(options);
    typeAndWaitForPaint("7");
    EXPECT_EQ(busConnections(*session, pid), std::vector<std::string>{});
    EXPECT_FALSE(focusFollowed(*x, window));
    ASSERT_TRUE(session->setAccessibilityEnabled(true));
    const json tree = parsed(session->client({"walk"}));
    EXPECT_EQ(tree["children"][0]["name"], "7");
    EXPECT_EQ(busConnections(*session, pid).size(), 1u);
    EXPECT_TRUE(focusFollowed(*x, window));
    ASSERT_TRUE(session->setAccessibilityEnabled(false));
    EXPECT_TRUE(window_support::waitUntil([&] { return busConnections(*session, pid).empty(); }, LAST_RESORT));
    expectWorkingCalculator(*x, window);
}

// 5,000 GetItems at once, each answer about 5 KiB: every call is answered, or refused by the bus, and the
// program is still registered afterwards: it stops reading while the bus has not taken its answers, and
// never lets go of the bus for it.
TEST_F(AtspiTest, AFloodOfCallsIsAnsweredAndTheProgramStaysRegistered) {
    start();
    const int calls = 5000;
    const json flood = parsed(session->client({"flood", std::to_string(calls)}));
    EXPECT_EQ(flood.value("answered", 0) + flood.value("refused", 0), calls) << flood.dump();
    EXPECT_TRUE(flood.value("registered", false)) << flood.dump();
    std::printf("%d GetItems at once: %d answered, %d refused\n", calls, flood.value("answered", 0),
                flood.value("refused", 0));
    expectWorkingCalculator(*x, window);
}

// A bus that stops reading, played by a peer of the test's own (atspi_peer.h): it sends GetItems calls whose
// answers come to three times the program's 4 MiB and reads nothing, so the answers pile up in the program.
// The program then stops reading calls, which shows as the peer's bytes staying unread across two keys that
// the window answers (each painted key is a turn of its loop, and every turn reads the bus unless the bridge
// holds back), and it never lets go of the connection. Once the peer reads again, every call is answered,
// once, on that same connection, and it still answers.
TEST_F(AtspiTest, ABusThatStopsReadingIsWaitedForAndEveryCallAnswered) {
    AtspiPeer peer;
    start({false, false}, {"AT_SPI_BUS_ADDRESS=" + peer.address()});
    ASSERT_TRUE(peer.acceptRegistration(LAST_RESORT)) << "the program never registered with the peer";
    const auto call = [](const char* path, const char* interface, const char* member) {
        DBusMessage* made = dbus_message_new_method_call(AtspiPeer::PROGRAM_NAME, path, interface, member);
        dbus_message_set_sender(made, ":1.9");
        return made;
    };
    const auto queue = [&](DBusMessage* made) {
        const std::uint32_t serial = peer.queue(made);
        dbus_message_unref(made);
        return serial;
    };
    const auto getItems = [&] { return queue(call("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems")); };
    const std::uint32_t first = getItems();
    ASSERT_TRUE(peer.pump([&] { return peer.answers() == 1; }, LAST_RESORT));
    ASSERT_EQ(peer.replies(first), 1);
    const int calls = 3 * (4 << 20) / peer.lastAnswerBytes() + 1;
    std::vector<std::uint32_t> serials;
    for (int i = 0; i < calls; ++i) serials.push_back(getItems());

    ASSERT_TRUE(x->watchPaints(window));
    ASSERT_TRUE(x->activate(window));
    const auto painted = [&](const char* key) {
        const long before = x->paints();
        return x->key(key) && window_support::waitUntil([&] { return x->paints() > before; }, LAST_RESORT);
    };
    bool stopped = false;
    int looks = 0;
    while (!stopped) {
        const AtspiPeer::Written written = peer.write();
        ASSERT_TRUE(written != AtspiPeer::Written::Closed)
            << "the program let go of the bus after " << looks << " looks";
        if (written == AtspiPeer::Written::All) break;
        const long unread = peer.unread();
        ASSERT_TRUE(painted("1") && painted("Escape")) << "the window stopped answering keys";
        ++looks;
        stopped = peer.unread() == unread;
    }
    EXPECT_TRUE(stopped) << "all " << calls << " calls were read while their answers stayed unread";

    const bool all = peer.pump([&] { return peer.answers() == 1 + calls; }, LAST_RESORT);
    EXPECT_TRUE(all) << peer.answers() - 1 << " of " << calls << " calls answered"
                     << (peer.connected() ? "" : ", and the program let go of the bus");
    int once = 0;
    for (const std::uint32_t serial : serials) once += peer.replies(serial) == 1 && peer.errors(serial) == 0;
    EXPECT_EQ(once, calls);
    EXPECT_EQ(peer.hellos(), 1);  // one connection all along
    std::printf("%d GetItems of %d bytes each, the program seen holding back after %d looks: %d answered\n", calls,
                peer.lastAnswerBytes(), looks, once);

    DBusMessage* name = call("/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Properties", "Get");
    const char* interface = "org.a11y.atspi.Accessible";
    const char* property = "Name";
    dbus_message_append_args(name, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    const std::uint32_t last = queue(name);
    ASSERT_TRUE(peer.pump([&] { return peer.replies(last) == 1; }, LAST_RESORT));
    DBusMessageIter arguments, value;
    ASSERT_TRUE(dbus_message_iter_init(peer.lastAnswer(), &arguments));
    dbus_message_iter_recurse(&arguments, &value);
    ASSERT_EQ(dbus_message_iter_get_arg_type(&value), DBUS_TYPE_STRING);
    const char* said = nullptr;
    dbus_message_iter_get_basic(&value, &said);
    EXPECT_STREQ(said, "zifferon");
}

// A registry that is killed knows nobody when the next client starts it again: the program embeds itself
// into the new one.
TEST_F(AtspiTest, ARestartedRegistryHasTheProgramAgain) {
    start();
    parsed(session->client({"walk"}));
    const std::vector<pid_t> registries = session->sessionProcesses("at-spi2-registryd");
    ASSERT_EQ(registries.size(), 1u);
    ASSERT_EQ(kill(registries[0], SIGKILL), 0);
    ASSERT_TRUE(window_support::waitUntil([&] { return session->sessionProcesses("at-spi2-registryd") != registries; },
                                          LAST_RESORT));
    expectTree(parsed(session->client({"walk"})), *x, window);
    EXPECT_NE(session->sessionProcesses("at-spi2-registryd"), registries);
}

// Minimised, the frame stops showing and says so; restored, it shows again.
TEST_F(AtspiTest, MinimisingAndRestoringChangeTheShowingState) {
    start();
    const json result = parsed(session->client({"minimise", std::to_string(window)}));
    std::vector<std::string> seen;
    for (const auto& event : result["events"]) {
        if (event["source"] == "Zifferon" &&
            (event["type"] == "object:state-changed:showing" || event["type"] == "object:state-changed:visible")) {
            seen.push_back(std::string(event["type"]).substr(21) + " " + std::to_string(int(event["detail1"])));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"showing 0", "visible 0", "showing 1", "visible 1"}));
    const json minimised = {{"states", result["statesMinimised"]}}, restored = {{"states", result["statesRestored"]}};
    EXPECT_FALSE(hasState(minimised, "showing") || hasState(minimised, "visible"));
    EXPECT_TRUE(hasState(restored, "showing") && hasState(restored, "visible"));
}

// The writes of the program under strace after a key: the paint's XPutImage leaves on the X connection
// before the bridge writes its first message about the key.
TEST_F(AtspiTest, TheKeysPixelsLeaveBeforeTheBridgeSaysAnything) {
    session = std::make_unique<AtspiSession>();
    x = std::make_unique<XClient>(session->display());
    const std::string log = session->folder() + "/writes.log";
    const pid_t tracer = session->start(
        {"strace", "-f", "-s", "256", "-e", "trace=connect,write,writev,sendmsg", "-o", log, ZIFFERON_PROGRAM});
    ASSERT_TRUE(window_support::waitUntil(
        [&] {
            const Finished found = x->tool({"xdotool", "search", "--name", "^Zifferon$"});
            window = std::strtoul(found.out.c_str(), nullptr, 10);
            return window != None;
        },
        LAST_RESORT))
        << "no window under strace (" << tracer << ")";
    parsed(session->client({"walk"}));
    const auto readLog = [&] {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const std::size_t before = readLog().size();
    x->activate(window);
    ASSERT_TRUE(x->type("5"));
    std::string after;
    ASSERT_TRUE(window_support::waitUntil(
        [&] {
            after = readLog().substr(before);
            return after.find("TextChanged") != std::string::npos;
        },
        LAST_RESORT));
    // The X connection is the one to the X11 socket; its number is the first argument of each write.
    const std::string all = readLog();
    const std::size_t connect = all.find("X11-unix");
    ASSERT_NE(connect, std::string::npos);
    const std::size_t open = all.rfind("connect(", connect);
    const std::string fd = all.substr(open + 8, all.find(',', open) - open - 8);
    // A PutImage request in ZPixmap format starts with the bytes 72 and 2: "H\2" as strace writes them.
    std::size_t firstX = std::string::npos;
    for (const std::string& start : {"writev(" + fd + ", [{iov_base=\"H\\2", "write(" + fd + ", \"H\\2"}) {
        firstX = std::min(firstX, after.find(start));
    }
    const std::size_t firstBridge = after.find("TextChanged");
    ASSERT_NE(firstX, std::string::npos) << after.substr(0, 4000);
    EXPECT_LT(firstX, firstBridge) << after.substr(0, 4000);
}

TEST_F(AtspiTest, ABusThatGoesAwayLeavesTheCalculatorWorking) {
    start();
    parsed(session->client({"walk"}));
    session->stopAccessibilityBus();
    expectWorkingCalculator(*x, window);
    EXPECT_TRUE(x->closeThroughWindowManager(pid, window, LAST_RESORT));
    EXPECT_EQ(session->waitForExit(pid, LAST_RESORT), 0);
}

class SilentBusTest : public AtspiTest, public ::testing::WithParamInterface<bool> {};

// A bus that takes the connection and then never says a word, or one whose listen queue is full so that
// connect() would never return (a stopped or swamped daemon): the bridge waits for it, the keys do not.
TEST_P(SilentBusTest, LeavesTheCalculatorWorking) {
    const bool full = GetParam();
    const std::string folder = "/tmp/zifferon-silent-bus-" + std::to_string(getpid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + ".socket";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(path.c_str());
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, full ? 0 : 4), 0);
    std::vector<int> waiting;  // connections the bus never accepts, which fill its queue
    for (int i = 0; full && i < 64; ++i) {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            break;
        }
        waiting.push_back(client);
    }
    start({false, false}, {"AT_SPI_BUS_ADDRESS=unix:path=" + path});
    typeAndWaitForPaint("9");
    EXPECT_TRUE(mapsLibdbus(pid));
    expectWorkingCalculator(*x, window);
    EXPECT_TRUE(x->closeThroughWindowManager(pid, window, LAST_RESORT));
    EXPECT_EQ(session->waitForExit(pid, LAST_RESORT), 0);
    close(silent);
    for (const int client : waiting) close(client);
    unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Atspi, SilentBusTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FullListenQueue" : "NeverAnswering"; });

}  // namespace
}  // namespace zifferon::atspi
