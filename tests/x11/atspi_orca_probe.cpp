// What a key costs Zifferon while Orca reads it: in a desktop session of its own (atspi_session.h), with Orca
// running (or, with --no-orca, only the accessibility bus on), the probe types keys into the window through
// XTest, a digit and BackSpace by turns so that each changes the display, each key GAP milliseconds after the
// last, the last of them Escape, and waits for Orca to have spoken it. It prints the program's CPU time (all its
// threads, as the kernel's scheduler counts it) per key, and with --calls the calls the program was asked on the bus
// while the keys were typed, by member, as dbus-monitor sees them. Not a test: it only prints, and it starts
// Orca, so it is run by hand, never beside another Orca of the user.
// Usage: atspi_orca_probe [--keys N] [--gap MS] [--clear-every N] [--no-orca] [--no-debug] [--calls]
//                         [--attach "COMMAND"]
// --clear-every N: every Nth key is Escape and the others are digits, as a task that clears between numbers.
// --no-debug: Orca without its debug log, as a user runs it (the waits for its speech are then pauses).
#include <gtest/gtest.h>
// After GoogleTest, whose names X's macros (None) would replace.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "atspi_session.h"
#include "process.h"
#include "x_client.h"

namespace zifferon::atspi {
namespace {

using window_support::XClient;

int keys = 200, gapMs = 100;
int clearEvery = 0;  // --clear-every N: every Nth key Escape, the others digits; else digits and BackSpace
bool withOrca = true, countCalls = false, orcaDebug = true;
// --attach "COMMAND ARGS": a tool run on the program while the keys are typed ("perf record -g -p {pid}",
// "strace -c -f -p {pid}"), {pid} being the program's; it is interrupted after the last key.
std::string attach;

void pause(int milliseconds) {
    const timespec span = {milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    nanosleep(&span, nullptr);
}

TEST(OrcaProbe, CpuPerKey) {
    if (withOrca && AtspiSession::otherOrca() > 0) GTEST_SKIP() << "another Orca of this user runs";
    AtspiSession session;
    XClient x(session.display());
    ASSERT_TRUE(!withOrca || session.startOrca(orcaDebug)) << "Orca did not start";
    const long spoken = session.audioBytes();
    const pid_t pid = session.startZifferon();
    const Window window = x.windowOf(pid, milliseconds(60000));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(!withOrca || !orcaDebug || session.waitForSpeech("blank statusbar"));
    // Without Orca's log: once it has spoken of the window, and had a moment to finish.
    if (withOrca && !orcaDebug) {
        ASSERT_TRUE(window_support::waitUntil([&] { return session.audioBytes() > spoken; }, milliseconds(60000)));
        pause(3000);
    }
    ASSERT_TRUE(x.activate(window));
    ASSERT_TRUE(withOrca || session.client({"walk"}).code == 0);  // registered

    pid_t monitor = -1;
    const std::string calls = session.folder() + "/calls.log";
    if (countCalls) {
        const std::string address = session.accessibilityBusAddress();
        monitor = window_support::spawn({"dbus-monitor", "--address", address, "type='method_call'"},
                                        session.environment(), [&] {
                                            window_support::Streams streams;
                                            streams.log = calls;
                                            return streams;
                                        }());
        pause(1000);
    }
    Display* display = x.raw();
    const KeyCode backSpace = XKeysymToKeycode(display, XK_BackSpace);
    const auto typeKey = [&](KeyCode code) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    };
    // Escape ends each series, so that the last thing Orca says is "blank".
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    for (int i = 0; i < 10; ++i) {
        typeKey(i % 2 ? backSpace : XKeysymToKeycode(display, XK_1));
        pause(gapMs);
    }
    typeKey(escape);
    if (withOrca && orcaDebug) session.waitForSpeech("blank");
    pause(withOrca && !orcaDebug ? 3000 : 1000);
    std::size_t before = 0;
    if (countCalls) {
        std::ifstream log(calls);
        std::stringstream text;
        text << log.rdbuf();
        before = text.str().size();
    }
    pid_t tool = -1;
    if (!attach.empty()) {
        std::vector<std::string> argv;
        std::istringstream words(attach);
        for (std::string word; words >> word;) argv.push_back(word == "{pid}" ? std::to_string(pid) : word);
        window_support::Streams streams;
        streams.log = session.folder() + "/attached.log";
        tool = window_support::spawn(argv, {}, streams);
        pause(1000);
    }
    const long long start = window_support::processorNanoseconds(pid);
    for (int i = 0; i + 1 < keys; ++i) {
        if (clearEvery > 0) {
            typeKey((i + 1) % clearEvery == 0 ? escape : XKeysymToKeycode(display, XK_1 + i % 9));
        } else {
            typeKey(i % 2 ? backSpace : XKeysymToKeycode(display, XK_1 + i / 2 % 9));
        }
        pause(gapMs);
    }
    typeKey(escape);
    if (withOrca && orcaDebug) session.waitForSpeech("blank");
    pause(withOrca && !orcaDebug ? 3000 : 1000);
    const long long ran = window_support::processorNanoseconds(pid) - start;
    if (tool > 0) {
        kill(tool, SIGINT);
        window_support::waitForExit(tool, milliseconds(30000));
        std::ifstream log(session.folder() + "/attached.log");
        std::printf("%s", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
    std::printf("%s, %d keys %d ms apart: %.3f ms of CPU a key\n", withOrca ? "Orca running" : "no Orca", keys, gapMs,
                ran / 1e6 / keys);
    if (countCalls) {
        window_support::terminate(monitor);
        std::ifstream log(calls);
        std::stringstream text;
        text << log.rdbuf();
        std::istringstream lines(text.str().substr(before));
        // The program's name on the bus: the destination of the calls on its objects' paths.
        const std::string ours = "/org/a11y/atspi/accessible/2;";
        std::map<std::string, int> members;
        int total = 0;
        std::string line, program, pending;
        const auto field = [&](const std::string& name) {
            const std::size_t at = line.find(name + "=");
            if (at == std::string::npos) return std::string();
            const std::size_t from = at + name.size() + 1;
            return line.substr(from, line.find_first_of("; ", from) - from);
        };
        while (std::getline(lines, line)) {
            if (line.rfind("method call", 0) == 0) {
                if (!pending.empty()) ++members[pending];
                pending.clear();
                if (program.empty() && line.find(ours) != std::string::npos) program = field("destination");
                if (program.empty() || field("destination") != program) continue;
                // On which object: the root, the frame (1), the display (2) or a key.
                const std::string path = field("path");
                const std::string object = path.substr(path.rfind('/') + 1);
                const std::string on = object == "root" || object == "1" || object == "2" ? object : "a key";
                pending = field("interface") + "." + field("member") + " on " + on;
                ++total;
            } else if (!pending.empty() && pending.find("Properties.Get") != std::string::npos &&
                       line.find("string \"") != std::string::npos) {
                const std::size_t from = line.find('"') + 1;
                pending += " " + line.substr(from, line.rfind('"') - from);
            }
        }
        if (!pending.empty()) ++members[pending];
        std::printf("%d calls on the bus while typing, %.1f a key:\n", total, double(total) / keys);
        for (const auto& [name, count] : members) std::printf("%8.2f  %s\n", double(count) / keys, name.c_str());
    }
}

}  // namespace
}  // namespace zifferon::atspi

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--keys" && i + 1 < argc) zifferon::atspi::keys = std::atoi(argv[++i]);
        if (option == "--gap" && i + 1 < argc) zifferon::atspi::gapMs = std::atoi(argv[++i]);
        if (option == "--clear-every" && i + 1 < argc) zifferon::atspi::clearEvery = std::atoi(argv[++i]);
        if (option == "--no-orca") zifferon::atspi::withOrca = false;
        if (option == "--no-debug") zifferon::atspi::orcaDebug = false;
        if (option == "--calls") zifferon::atspi::countCalls = true;
        if (option == "--attach" && i + 1 < argc) zifferon::atspi::attach = argv[++i];
    }
    return RUN_ALL_TESTS();
}
