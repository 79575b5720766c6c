// The close from outside, in a real X server: the close signals as desktops and shells send them (one, two
// at a logout, during start-up, through a parent's blocked mask or nohup's ignored hang-up, to a program
// whose server froze while it started), with a clipboard manager that takes its time or floods; a forged
// DestroyNotify; a lost connection; and the end of a launch on every way out after the display opened.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "startup_notice.h"
#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

const milliseconds DEADLINE(5000);
// The program bounds a close at 1.2 s from the request; the rest covers a busy machine.
constexpr long CLOSE_BOUND_MS = 1500;

void pause(std::chrono::microseconds duration) {
    const timespec time{duration.count() / 1'000'000, duration.count() % 1'000'000 * 1000};
    nanosleep(&time, nullptr);
}

// pid's SigCgt: the signals it has a handler for.
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// Waits until pid has a handler for signal, looking every fifth of a millisecond, so that a signal sent
// then lands within the start-up.
bool waitForHandler(pid_t pid, int signal) {
    const auto end = Clock::now() + DEADLINE;
    while (!catches(pid, signal)) {
        if (Clock::now() >= end || hasEnded(pid)) return false;
        const timespec time{0, 200'000};
        nanosleep(&time, nullptr);
    }
    return true;
}

// pid has a socket open: the only one the program opens is its X connection.
bool hasSocket(pid_t pid) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0) return true;
    }
    return false;
}

// Continues a stopped process when it goes, however the test ends: the tests' own connection to a stopped
// server would wait for ever when it closes.
struct ContinueWhenDone {
    pid_t pid;
    ~ContinueWhenDone() { kill(pid, SIGCONT); }
};

long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

class CloseTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    }

    void startSession(bool windowManager, int depth = 24) {
        session = std::make_unique<XSession>(windowManager, true, depth);
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    // Starts argv and waits until its window is mapped and has the keyboard.
    void startCalculator(const std::vector<std::string>& argv, const std::vector<int>& blocked = {}) {
        program = session->start(argv, false, blocked);
        window = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(window, None) << "no Zifferon window mapped";
        x->activate(window);
    }

    // Types keys, the last of them the copy key, and waits until the clipboard holds text.
    void copy(const std::string& keys, const std::string& text) {
        ASSERT_TRUE(x->type(keys));
        std::optional<std::string> held;
        waitUntil([&] { return (held = x->clipboard()) == text; }, DEADLINE);
        ASSERT_EQ(held.value_or("(nothing)"), text) << "after " << keys;
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<XClient> x;
    Child program;
    Window window = None;
};

enum class When { AfterACopy, DuringStartUp, ServerFrozenDuringStartUp };
enum class Manager { Absent, Slow, Flooding };

struct Sent {
    int signal;
    long afterMs;  // after the one before
};

struct CloseCase {
    const char* name;
    When when;
    Manager manager;
    std::vector<int> blockedByParent;
    bool nohup;
    std::vector<Sent> signals;
    bool copyKept;  // the manager saved the copy
    bool timed;     // the program ends within CLOSE_BOUND_MS of the first signal
};

void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

class CloseSignalTest : public CloseTest, public ::testing::WithParamInterface<CloseCase> {};

// One request closes the program with 0 and an empty standard error, within its bound, however the
// signals come; where the manager answers, it keeps the copy.
TEST_P(CloseSignalTest, ClosesOnceWithinTheBound) {
    const CloseCase& row = GetParam();
    const bool frozen = row.when == When::ServerFrozenDuringStartUp;
    startSession(!frozen);
    Child manager;
    if (row.manager == Manager::Slow) manager = session->start({CLIPBOARD_MANAGER, "20"}, true);
    if (row.manager == Manager::Flooding) manager = session->start({MULTIPLE_CLIPBOARD_MANAGER, "flood"}, true);
    if (row.manager != Manager::Absent) {
        ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    }

    std::vector<std::string> argv = {ZIFFERON};
    if (row.nohup) argv.insert(argv.begin(), "nohup");
    std::string copied;
    const ContinueWhenDone server{session->serverPid()};
    switch (row.when) {
    case When::AfterACopy:
        startCalculator(argv, row.blockedByParent);
        copied = "0xABC";
        copy("Habcp", copied);
        if (row.nohup) {
            // The hang-up is ignored: the keys typed after it are worked.
            ASSERT_EQ(kill(program.pid, SIGHUP), 0);
            copied = "0xABC1";
            copy("1p", copied);
        }
        break;
    case When::DuringStartUp:
        program = session->start(argv, false, row.blockedByParent);
        ASSERT_TRUE(waitForHandler(program.pid, SIGTERM));
        break;
    case When::ServerFrozenDuringStartUp:
        // Stopped before the program starts: it connects and then waits inside Xlib for the server's answer.
        ASSERT_EQ(kill(session->serverPid(), SIGSTOP), 0);
        program = session->start(argv, false, row.blockedByParent);
        ASSERT_TRUE(waitUntil([&] { return hasSocket(program.pid); }, DEADLINE));
        break;
    }

    const auto first = Clock::now();
    for (const Sent& sent : row.signals) {
        pause(milliseconds(sent.afterMs));
        ASSERT_EQ(kill(program.pid, sent.signal), 0);
    }
    const Finished closed = session->wait(program, DEADLINE);
    const long took = millisecondsSince(first);
    EXPECT_TRUE(closed.exited) << (closed.signal ? "ended by signal " + std::to_string(closed.signal) : "");
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(closed.err, "");
    if (row.timed) {
        EXPECT_LT(took, CLOSE_BOUND_MS);
    }
    if (row.copyKept) {
        EXPECT_EQ(x->clipboard().value_or("(nothing)"), copied) << "the manager did not keep the copy";
    }
}

// clang-format off
const CloseCase CLOSE_CASES[] = {
    {"OneSignal", When::AfterACopy, Manager::Slow, {}, false, {{SIGTERM, 0}}, true, false},
    {"HangUpThenTerminateAtALogout", When::AfterACopy, Manager::Slow, {}, false,
     {{SIGHUP, 0}, {SIGTERM, 1}}, true, false},
    {"TerminateDuringStartUp", When::DuringStartUp, Manager::Slow, {}, false, {{SIGTERM, 0}}, false, true},
    {"ParentBlockedTerminate", When::AfterACopy, Manager::Slow, {SIGTERM}, false, {{SIGTERM, 0}}, true, false},
    {"ParentBlockedAlarmFloodingManager", When::AfterACopy, Manager::Flooding, {SIGALRM}, false,
     {{SIGTERM, 0}}, false, true},
    {"NohupIgnoresTheHangUp", When::AfterACopy, Manager::Slow, {}, true, {{SIGTERM, 0}}, true, false},
    {"ServerFrozenDuringStartUp", When::ServerFrozenDuringStartUp, Manager::Absent, {}, false, {{SIGTERM, 0}},
     false, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, CloseSignalTest, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A DestroyNotify any client can send changes nothing; the server's own, when xdotool destroys the window,
// still ends the program with 1 and the reason.
TEST_F(CloseTest, OnlyTheServersDestroyNotifyEndsTheProgram) {
    startSession(true);
    startCalculator({ZIFFERON});
    XEvent forged{};
    forged.xdestroywindow.type = DestroyNotify;
    forged.xdestroywindow.event = window;
    forged.xdestroywindow.window = window;
    // To the window's creator alone: openbox, which watches the window's structure too, would believe it.
    XSendEvent(x->raw(), window, False, NoEventMask, &forged);
    XSync(x->raw(), False);  // the program has it before the keys below
    copy("42p", "42");
    ASSERT_EQ(x->tool({"xdotool", "windowclose", std::to_string(window)}).code, 0);
    const Finished ended = session->wait(program, DEADLINE);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.err, "zifferon: another program destroyed the window\n");
}

TEST_F(CloseTest, ALostConnectionIsSaid) {
    startSession(false);
    startCalculator({ZIFFERON});
    x.reset();  // the tests' own connection goes with the server too
    ASSERT_EQ(kill(session->serverPid(), SIGKILL), 0);
    const Finished ended = session->wait(program, DEADLINE);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.err, "zifferon: lost the connection to the X display\n");
}

// The launcher's side: the listener of tests/x11 takes the window's map as a window manager would.
class LaunchEndTest : public CloseTest {
protected:
    void startListener() {
        listener = session->start({STARTUP_LISTENER});
        ASSERT_EQ(session->readLine(listener, DEADLINE), "ready");
    }

    // How many remove messages for id the listener has seen: none if the first does not come; else one and
    // those that come before a remove message of the tests' own, sent once the first is in (a program that
    // has ended may still have requests on their way to the server, and the server takes its clients in no
    // fixed order).
    int removesSeen(const std::string& id) {
        const std::string removed = "message remove ID=" + id;
        for (std::string line; line != removed;) {
            line = session->readLine(listener, DEADLINE);
            if (line.empty()) return 0;
        }
        const std::string mark = "tests-mark-" + std::to_string(++marks);
        broadcast(startupRemoveMessage(mark));
        int seen = 1;
        for (;;) {
            const std::string line = session->readLine(listener, DEADLINE);
            if (line.empty() || line == "message remove ID=" + mark) return seen;
            seen += line == removed;
        }
    }

    // A startup message broadcast on the root window, as a program ends its launch.
    void broadcast(const std::string& message) {
        Display* display = x->raw();
        XSetWindowAttributes none{};
        const Window sender =
            XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &none);
        bool first = true;
        for (const std::string& piece : startupPieces(message)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = sender;
            event.xclient.message_type =
                XInternAtom(display, first ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO", False);
            event.xclient.format = 8;
            std::copy(piece.begin(), piece.end(), event.xclient.data.b);
            XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
            first = false;
        }
        XDestroyWindow(display, sender);
        XSync(display, False);
    }

    Child listener;
    int marks = 0;
};

// SIGTERM at points through the start-up, from the moment the program can catch it (a millisecond or two
// after exec, ten under the sanitizers) to well after the map (a few milliseconds later): the launch is
// ended once, whether the window was shown or not.
TEST_F(LaunchEndTest, ACloseAnywhereInTheStartUpEndsTheLaunchOnce) {
    startSession(false);
    startListener();
    for (const long delay : {0, 250, 500, 1000, 1500, 2000, 3000, 5000, 10000, 30000}) {
        const std::string id = "tests-close-after-" + std::to_string(delay) + "us";
        SCOPED_TRACE(id);
        program = session->start({"env", "DESKTOP_STARTUP_ID=" + id, ZIFFERON});
        ASSERT_TRUE(waitForHandler(program.pid, SIGTERM));
        pause(std::chrono::microseconds(delay));
        ASSERT_EQ(kill(program.pid, SIGTERM), 0);
        const Finished closed = session->wait(program, DEADLINE);
        EXPECT_TRUE(closed.exited);
        EXPECT_EQ(closed.code, 0);
        EXPECT_EQ(removesSeen(id), 1);
    }
}

TEST_F(LaunchEndTest, AFailedStartEndsTheLaunch) {
    startSession(false, 8);
    startListener();
    const Finished failed = session->run({"env", "DESKTOP_STARTUP_ID=tests-eight-bits", ZIFFERON}, DEADLINE);
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err, "zifferon: the screen is not TrueColor, which the face needs\n");
    EXPECT_EQ(removesSeen("tests-eight-bits"), 1);
}

}  // namespace
}  // namespace zifferon::e2e
