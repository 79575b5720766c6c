// The window's life in a real X server, seen from outside: signals close it as the window manager's close
// does, another program destroying it ends it, a size forced on it shows plain panel beyond the face, a
// huge resource text costs no more than itself, the start-up's wait for the frame keeps its deadline, and
// a launcher's startup notification is answered, and the start waits for the server only as often as it
// must.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "reference_face.h"
#include "round_trip_log.h"
#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

// A bound for waits that end on an event (a window mapped, a picture shown, a process ended), only for when
// it never comes: long enough for a machine running many tests at once.
const milliseconds DEADLINE(30000);

// One field of /proc/<pid>/status in kB, -1 when it cannot be read.
long statusKilobytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

class WindowLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
    }

    void startSession(bool windowManager) {
        session = std::make_unique<XSession>(windowManager);
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    // Starts argv (the program, perhaps behind env, which keeps its process) and waits until its window is
    // mapped.
    void startCalculator(const std::vector<std::string>& argv = {ZIFFERON}) {
        program = session->start(argv);
        windowId = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(windowId, 0u) << "no Zifferon window mapped";
        window = std::to_string(windowId);
    }

    // The window's pixels, read through the tests' own connection.
    Shot capture() { return x->capture(windowId); }

    // Waits until the window's top-left face area shows expected and returns the last capture.
    Shot expectFace(const reference::Picture& expected) {
        Shot shot;
        std::string difference = "no capture";
        waitUntil(
            [&] {
                shot = capture();
                if (!shot.ok) return false;
                difference = faceDifference(expected, shot);
                return difference.empty();
            },
            DEADLINE);
        EXPECT_EQ(difference, "");
        return shot;
    }

    static std::string faceDifference(const reference::Picture& expected, const Shot& shot) {
        if (shot.picture.width < expected.width || shot.picture.height < expected.height) {
            return "smaller than the face";
        }
        std::vector<std::uint32_t> face;
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) face.push_back(shot.picture.at(x, y));
        }
        return reference::difference(expected, face.data(), expected.width, expected.height);
    }

    void click(int x, int y, int button) {
        const Finished clicked = session->run({"xdotool", "mousemove", "--window", window, std::to_string(x),
                                               std::to_string(y), "click", std::to_string(button)},
                                              DEADLINE);
        ASSERT_EQ(clicked.code, 0) << clicked.err;
    }

    std::string clipboard() {
        return session->run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, DEADLINE).out;
    }

    void copyHexAbc() {
        click(30, 20, 1);  // HEX
        click(40, 75, 1);  // A
        click(60, 75, 1);  // B
        click(80, 75, 1);  // C
        click(50, 10, 1);  // the display: copy
        ASSERT_TRUE(waitUntil([&] { return clipboard() == "0xABC"; }, DEADLINE)) << clipboard();
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<XClient> x;
    Child program;
    Window windowId = None;
    std::string window;
};

struct SignalCase {
    const char* name;
    int signal;
};

class SignalCloseTest : public WindowLifeTest, public ::testing::WithParamInterface<SignalCase> {};

// A signal takes the normal close: the copy reaches the clipboard manager and the exit code is 0.
TEST_P(SignalCloseTest, ClosesNormallyAndTheCopySurvives) {
    startSession(true);
    Child manager = session->start({CLIPBOARD_MANAGER}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    copyHexAbc();
    ASSERT_EQ(kill(program.pid, GetParam().signal), 0);
    const Finished closed = session->wait(program, DEADLINE);
    EXPECT_TRUE(closed.exited) << "ended by the signal";
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(closed.err, "");
    EXPECT_EQ(clipboard(), "0xABC") << "the clipboard manager did not get the copy";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCloseTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the clipboard manager frozen, the hand-off waits; a second signal during it changes nothing, and the
// manager, once it goes on, still keeps the copy.
TEST_F(WindowLifeTest, SecondSignalDuringTheHandOffChangesNothing) {
    startSession(true);
    Child manager = session->start({CLIPBOARD_MANAGER}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    copyHexAbc();
    ASSERT_EQ(kill(manager.pid, SIGSTOP), 0);
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    // The hand-off is under way once the program has put the targets it hands over on its window.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string shown = session->run({"xprop", "-id", window, "ZIFFERON_TARGETS"}, DEADLINE).out;
            return shown.find("(ATOM)") != std::string::npos;
        },
        DEADLINE));
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    ASSERT_EQ(kill(manager.pid, SIGCONT), 0);
    const Finished closed = session->wait(program, DEADLINE);
    EXPECT_TRUE(closed.exited);
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(clipboard(), "0xABC") << "the second signal cut the hand-off short";
}

// xdotool windowclose destroys the window from outside; the program has nothing left to show and ends.
TEST_F(WindowLifeTest, DestroyedWindowEndsTheProgramWithOne) {
    startSession(true);
    startCalculator();
    ASSERT_EQ(session->run({"xdotool", "windowclose", window}, DEADLINE).code, 0);
    const Finished ended = session->wait(program, DEADLINE);
    EXPECT_TRUE(ended.exited) << "still running long after its window was destroyed";
    EXPECT_EQ(ended.code, 1);
    EXPECT_TRUE(ended.err.rfind("zifferon: ", 0) == 0) << ended.err;
    EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << "not one line: " << ended.err;
}

// Without a window manager nothing keeps the size hints: another client makes the window larger. Beyond
// the face the panel colour shows, and a press there, which would clamp to an edge key, does nothing.
TEST_F(WindowLifeTest, ForcedLargerSizeShowsPanelAndIgnoresPressesBeyondTheFace) {
    startSession(false);
    Child watch = session->start({X_WATCH}, true);
    ASSERT_EQ(session->readLine(watch, DEADLINE), "ready");
    startCalculator();
    click(40, 120, 1);  // 1
    click(60, 121, 3);  // 2
    expectFace(reference::withLine("             12"));
    ASSERT_EQ(session->run({"xdotool", "windowsize", window, "300", "400"}, DEADLINE).code, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return session->run({"xwininfo", "-id", window}, DEADLINE).out.find("Width: 300\n") != std::string::npos;
        },
        DEADLINE));

    const std::uint32_t panel = reference::face().at(reference::WIDTH - 1, reference::HEIGHT - 1);
    Shot shot;
    std::string outside = "no capture";
    waitUntil(
        [&] {
            shot = capture();
            const reference::Picture& p = shot.picture;
            if (!shot.ok || p.width != 300 || p.height != 400) return false;
            outside.clear();
            for (int y = 0; y < p.height && outside.empty(); ++y) {
                for (int x = y < reference::HEIGHT ? reference::WIDTH : 0; x < p.width; ++x) {
                    if (p.at(x, y) != panel) {
                        char where[80];
                        std::snprintf(where, sizeof where, "%d,%d is %06x", x, y, p.at(x, y));
                        outside = where;
                        break;
                    }
                }
            }
            return outside.empty() && faceDifference(reference::withLine("             12"), shot).empty();
        },
        DEADLINE);
    EXPECT_EQ(outside, "") << "the panel colour is " << std::hex << panel;
    EXPECT_EQ(faceDifference(reference::withLine("             12"), shot), "");

    session->writeLine(watch, "count");
    const std::string bellsBefore = session->readLine(watch, DEADLINE);
    // Clamped to the grid these would be DEL, CE, = and 0 in turn.
    click(200, 20, 1);
    click(10, 300, 3);
    click(200, 390, 1);
    click(30, 200, 1);
    click(40, 90, 1);  // 7, on the face: it still works, and shows that the presses before were handled
    expectFace(reference::withLine("            127"));
    session->writeLine(watch, "count");
    EXPECT_EQ(session->readLine(watch, DEADLINE), bellsBefore) << "bells rang";
}

// A desktop's resource text of 7 MB with Xft.dpi at its very end: the window comes up at scale 2, and the
// program holds the text only once. How soon it comes up is bench/startup.sh's to measure.
TEST_F(WindowLifeTest, HugeResourceTextIsScannedNotParsed) {
    startSession(false);
    constexpr long TEXT_BYTES = 7'000'000;
    // The same program's memory with a small resource text first, for comparison.
    ASSERT_EQ(session->run({SET_RESOURCES, "0"}, DEADLINE, "Xft.dpi:\t192\n").code, 0);
    startCalculator();
    expectFace(reference::scaled(reference::face(), 2));
    const long smallResident = statusKilobytes(program.pid, "VmRSS");
    const long smallPeak = statusKilobytes(program.pid, "VmHWM");
    session->stop(program);

    ASSERT_EQ(session->run({SET_RESOURCES, std::to_string(TEXT_BYTES)}, DEADLINE, "Xft.dpi:\t192\n").code, 0);
    startCalculator();
    int width = 0, height = 0;
    x->size(windowId, width, height);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(height, 294);
    expectFace(reference::scaled(reference::face(), 2));
    const long bigResident = statusKilobytes(program.pid, "VmRSS");
    const long bigPeak = statusKilobytes(program.pid, "VmHWM");
    std::printf("resource text of %ld bytes: VmRSS %ld -> %ld kB, VmHWM %ld -> %ld kB\n", TEXT_BYTES, smallResident,
                bigResident, smallPeak, bigPeak);
    // Silent to its end: a sanitizer's report would be on standard error.
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    const Finished closed = session->wait(program, DEADLINE);
    EXPECT_EQ(closed.code, 0);
    EXPECT_EQ(closed.err, "");
#ifndef ZIFFERON_SANITIZED
    // A resource database built from the text costs several times the text; one scan costs nothing. The
    // text itself Xlib keeps from the connection's start.
    EXPECT_LE(bigResident - smallResident, TEXT_BYTES / 1024 * 5 / 4);
#endif
}

// A window manager that never answers the frame extents request and answers it with a flood instead:
// 200,000 client messages that the wait must look past and as many other property changes. The wait still
// ends at its deadline, a fifth of a second, once Xlib has read what the server had for it, and the window
// maps. A wait that looked at the clock only when no event came would scan its queue of client messages for
// each property change, 200,000 times over, far longer than the test waits for the map.
TEST_F(WindowLifeTest, FrameExtentsWaitEndsAtItsDeadlineWhateverArrives) {
    startSession(false);
    Child flood = session->start({EVENT_FLOOD, "200000"});
    ASSERT_EQ(session->readLine(flood, DEADLINE), "ready");
    startCalculator();
    std::string lines;
    for (int i = 0; i < 2; ++i) lines += session->readLine(flood, DEADLINE) + "\n";
    EXPECT_TRUE(lines == "flooded\nmapped\n" || lines == "mapped\nflooded\n") << lines;
}

// A launcher's DESKTOP_STARTUP_ID: the id is on the window before the map, the launch time from it is the
// window's user time, and once mapped the program broadcasts the remove message for that id.
TEST_F(WindowLifeTest, AnswersTheLaunchersStartupNotification) {
    startSession(false);
    Child listener = session->start({STARTUP_LISTENER});
    ASSERT_EQ(session->readLine(listener, DEADLINE), "ready");
    // Quote, backslash and space in the id, which the message must quote.
    const std::string id = "tests-launcher \"zifferon\\0\"_TIME1234567";
    startCalculator({"env", "DESKTOP_STARTUP_ID=" + id, ZIFFERON});
    std::vector<std::string> lines;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string line = session->readLine(listener, milliseconds(100));
            if (!line.empty()) lines.push_back(line);
            return !lines.empty() && lines.back().rfind("message ", 0) == 0;
        },
        DEADLINE))
        << "no startup message";
    // Lines that come a little later (a change of the id after the map) are read too.
    for (std::string line; !(line = session->readLine(listener, milliseconds(300))).empty();) lines.push_back(line);
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    const std::string mapped = "mapped " + std::to_string(std::stoul(window, nullptr, 0)) + " startup-id=" + id;
    EXPECT_NE(all.find(mapped + "\n"), std::string::npos) << all;
    EXPECT_NE(all.find("message remove ID=" + id + "\n"), std::string::npos) << all;
    EXPECT_LT(all.find(mapped), all.find("message remove")) << "the launch ended before the map: " << all;
    EXPECT_EQ(all.find("startup-id-changed"), std::string::npos) << all;
    const std::string properties = session->run({"xprop", "-id", window, "_NET_WM_USER_TIME"}, DEADLINE).out;
    EXPECT_EQ(properties, "_NET_WM_USER_TIME(CARDINAL) = 1234567\n");
}

// Without DESKTOP_STARTUP_ID there is no launch to end: no message, no id, no user time.
TEST_F(WindowLifeTest, SaysNothingWithoutAStartupId) {
    startSession(false);
    Child listener = session->start({STARTUP_LISTENER});
    ASSERT_EQ(session->readLine(listener, DEADLINE), "ready");
    startCalculator();
    std::string all;
    for (std::string line; !(line = session->readLine(listener, milliseconds(500))).empty();) all += line + "\n";
    EXPECT_NE(all.find("startup-id=-\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("message"), std::string::npos) << all;
    EXPECT_EQ(session->run({"xprop", "-id", window, "_NET_WM_USER_TIME"}, DEADLINE).out.find("(CARDINAL)"),
              std::string::npos);
}

// The round trips of a launched start, counted by request numbers (round_trips.cpp, loaded into the program):
// from creating the window to mapping it only the atoms' answer, then the placement's (RandR, Xinerama and
// the root window's properties asked at once, also where only Xinerama knows the monitors), and under a
// window manager the frame it will draw; from the map to the first paint none: the end of the launch and a
// frame the window manager changed wait until the picture has gone out.
struct RoundTripCase {
    const char* name;
    ServerOptions server;
    int beforeTheMap;
};

void PrintTo(const RoundTripCase& row, std::ostream* out) { *out << row.name; }

class RoundTripTest : public WindowLifeTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, StartWaitsOnlyForWhatTheMapNeeds) {
    session = std::make_unique<XSession>(GetParam().server);
    x = std::make_unique<XClient>(session->display());
    ASSERT_TRUE(x->connected());
    const CountedStart counted(ROUND_TRIPS);
    ASSERT_TRUE(counted.ready());
    std::vector<std::string> argv = {"env"};
    for (const std::string& setting : counted.environment()) argv.push_back(setting);
    argv.push_back("DESKTOP_STARTUP_ID=tests-launcher_TIME1234");
#ifdef ZIFFERON_SANITIZED
    argv.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
    argv.push_back(ZIFFERON);
    startCalculator(argv);
    const RoundTripLog log = counted.read(DEADLINE);
    // Each trip's place in the program, for the message.
    std::string where;
    for (const std::string& trip : log.trips) {
        if (trip.rfind("trip map", 0) != 0 && trip.rfind("trip paint", 0) != 0) continue;
        std::vector<std::string> lookUp = {"addr2line", "-f", "-C", "-e", ZIFFERON};
        std::istringstream words(trip);
        for (std::string word; words >> word;) {
            if (word.rfind("0x", 0) == 0) lookUp.push_back(word);
        }
        where += trip + "\n" + runTool(lookUp, DEADLINE).out;
    }
    std::map<std::string, int> trips = log.stages;
    ASSERT_EQ(trips.count("paint"), 1u) << "no first paint counted: " << log.text;
    EXPECT_EQ(trips["start"], 0) << where;
    if (GetParam().server.windowManager) {
        // The window manager may answer the frame request too late to be read.
        EXPECT_LE(trips["map"], GetParam().beforeTheMap) << where;
        EXPECT_GE(trips["map"], GetParam().beforeTheMap - 1) << where;
    } else {
        EXPECT_EQ(trips["map"], GetParam().beforeTheMap) << where;
    }
    EXPECT_EQ(trips["paint"], 0) << where;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, RoundTripTest,
    ::testing::Values(RoundTripCase{"NoWindowManager", {.windowManager = false}, 2},
                      RoundTripCase{"Openbox", {.windowManager = true}, 3},
                      RoundTripCase{"OnlyXineramaKnowsTheMonitors",
                                    {.windowManager = false, .monitors = {{640, 480}, {800, 600}}, .randr = false},
                                    2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zifferon::e2e
