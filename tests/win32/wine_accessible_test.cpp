// zifferon.exe as Windows screen readers read it, through MSAA under Wine: a MinGW client in another process
// (probe/accessible_probe.cpp) reads the client object and its 41 children, navigates among them, presses
// keys by name with accDoDefaultAction and hears what is said of each as out-of-context WinEvents; a flood of
// requests nobody collects leaves nothing behind; and the program imports no OLE DLL, which it loads only when
// a client first asks. The expected names and places are the shell's model's.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "shell.h"
#include "wine_fixture.h"

namespace wine_test {
namespace {

using zifferon::ACCESSIBLE_KEYS;
using zifferon::DISPLAY_FACE_RECT;

class WineAccessible : public WineFixture {
protected:
    std::vector<std::string> neededPrograms() const override { return {WINDOWS_PROGRAM, ACCESSIBLE_PROBE}; }
    Facts probe(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"wine", ACCESSIBLE_PROBE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProbe(argv);
    }
    // The window of a started zifferon.exe, given the keyboard focus.
    void startProgram() {
        Program& program = start({"wine", WINDOWS_PROGRAM});
        window = windowOf(program);
        ASSERT_NE(window, None);
        x->x().activate(window);
        zifferonProgram = &program;
    }
    Window window = None;
    Program* zifferonProgram = nullptr;
};

std::string rectangle(long x, long y, long width, long height) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height);
}

// MSAA's numbers for the roles and states the object reports.
constexpr long ROLE_CLIENT = 10, ROLE_STATUS_BAR = 23, ROLE_PUSH_BUTTON = 43;
constexpr long STATE_FOCUSED = 0x4, STATE_READ_ONLY = 0x40, STATE_FOCUSABLE = 0x100000;

// Shortcuts as Windows writes them, for keys of each kind.
const std::pair<const char*, const char*> SHORTCUTS[] = {{"clear all", "Esc"}, {"delete", "Backspace"}, {"divide", "/"},
                                                         {"decimal", "D"},     {"hex digit D", "d"},    {"7", "7"},
                                                         {"invert", "~"},      {"change sign", "_"}};

TEST_F(WineAccessible, AClientReadsTheDisplayAndEveryKey) {
    startProgram();
    if (HasFatalFailure()) return;
    Facts facts = probe({"read"});
    ASSERT_EQ(facts["object"], "1") << "no accessible object for the client area";
    EXPECT_EQ(facts["count"], "41");
    EXPECT_EQ(facts["name.0"], "Zifferon");
    EXPECT_EQ(facts["role.0"], std::to_string(ROLE_CLIENT));
    std::istringstream client(facts["client"]);
    long originX = 0, originY = 0;
    client >> originX >> originY;
    EXPECT_EQ(facts["location.0"], rectangle(originX, originY, FACE_WIDTH, FACE_HEIGHT));

    EXPECT_EQ(facts["name.1"], "blank");
    EXPECT_EQ(facts["value.1"], "");
    EXPECT_EQ(facts["role.1"], std::to_string(ROLE_STATUS_BAR));
    EXPECT_EQ(facts["state.1"], std::to_string(STATE_READ_ONLY | STATE_FOCUSABLE | STATE_FOCUSED));
    EXPECT_EQ(facts["focus"], "1");
    EXPECT_EQ(facts["location.1"], rectangle(originX + DISPLAY_FACE_RECT.x, originY + DISPLAY_FACE_RECT.y,
                                             DISPLAY_FACE_RECT.width, DISPLAY_FACE_RECT.height));
    EXPECT_EQ(facts["hit.1"], "1");
    for (int i = 0; i < zifferon::ACCESSIBLE_KEY_COUNT; ++i) {
        const zifferon::AccessibleKey& key = ACCESSIBLE_KEYS[static_cast<std::size_t>(i)];
        const std::string id = std::to_string(i + 2);
        SCOPED_TRACE(key.name);
        EXPECT_EQ(facts["name." + id], key.name);
        EXPECT_EQ(facts["role." + id], std::to_string(ROLE_PUSH_BUTTON));
        EXPECT_EQ(facts["description." + id], key.description);
        EXPECT_EQ(facts["action." + id], "Press");
        EXPECT_EQ(facts["location." + id],
                  rectangle(originX + key.face.x, originY + key.face.y, key.face.width, key.face.height));
        EXPECT_EQ(facts["hit." + id], id);
        EXPECT_FALSE(facts["shortcut." + id].empty());
        for (const auto& [name, shortcut] : SHORTCUTS) {
            if (std::string(name) == key.name) {
                EXPECT_EQ(facts["shortcut." + id], shortcut);
            }
        }
    }
    // Between the keys and around them is the client itself, not a key nor the display.
    for (const char* between : {"hitAt.0.0", "hitAt.26.24", "hitAt.98.124"}) EXPECT_EQ(facts[between], "0") << between;
}

// The child number of a key by name (the display is 1, the keys follow it in reading order).
std::string childNamed(const std::string& name) {
    for (std::size_t i = 0; i < ACCESSIBLE_KEYS.size(); ++i) {
        if (name == ACCESSIBLE_KEYS[i].name) return std::to_string(i + 2);
    }
    return "no key named " + name;
}

// Up, down, left and right go to the key drawn there; next and previous, first and last follow reading order.
TEST_F(WineAccessible, NavigationFollowsTheFace) {
    startProgram();
    if (HasFatalFailure()) return;
    Facts facts = probe({"navigate"});
    ASSERT_EQ(facts["object"], "1");
    constexpr int UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4, NEXT = 5, PREVIOUS = 6, FIRST = 7, LAST = 8;
    const struct {
        const char* from;  // a key's name, "display" or "client"
        int direction;
        const char* to;  // a key's name, "display" or "none"
    } rows[] = {
        {"5", UP, "8"},
        {"5", DOWN, "2"},
        {"5", LEFT, "4"},
        {"5", RIGHT, "6"},
        {"equals", LEFT, "3"},  // 3 and change sign are as near: the first in reading order
        {"change sign", RIGHT, "equals"},
        {"plus", DOWN, "equals"},
        {"equals", DOWN, "none"},
        {"or", LEFT, "none"},
        {"clear all", LEFT, "display"},
        {"display", DOWN, "decimal"},
        {"octal", UP, "display"},
        {"display", UP, "none"},
        {"display", NEXT, "clear all"},
        {"display", PREVIOUS, "none"},
        {"clear all", PREVIOUS, "display"},
        {"change sign", NEXT, "none"},
        {"client", FIRST, "display"},
        {"client", LAST, "change sign"},
        {"client", UP, "none"},
    };
    const auto id = [](const std::string& name) {
        return name == "display" ? "1" : name == "client" ? "0" : name == "none" ? "none" : childNamed(name);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.from) + " " + std::to_string(row.direction));
        EXPECT_EQ(facts["nav." + id(row.from) + "." + std::to_string(row.direction)], id(row.to));
    }
}

// A name as speech says it: without the no-break space that marks an announcement said again.
std::string spoken(std::string name) {
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "\xC2\xA0") == 0) name.resize(name.size() - 2);
    return name;
}

// Each press by name is the key itself, answered before it works, and every press is said through the
// display's name: the display as it changed, the result after = though it stayed as it was, the operator,
// the store, a refusal. A name said again is still a change, for readers that drop a name that is the last
// one. The description gives what is pending and the memory.
TEST_F(WineAccessible, EveryPressIsSaidThroughTheDisplaysName) {
    startProgram();
    if (HasFatalFailure()) return;
    const std::vector<std::pair<std::string, std::string>> presses = {
        {"hexadecimal", "hex 0"},
        {"hex digit F", "hex F"},
        {"hex digit F", "hex F F"},
        {"store", "stored"},
        {"decimal", "255"},
        {"hex digit A", "refused"},
        {"clear all", "blank"},
        {"0", "0"},
        {"plus", "plus"},
        {"5", "5"},
        {"equals", "5"},
        {"plus", "plus"},
    };
    std::vector<std::string> args{"press"};
    for (const auto& [key, says] : presses) args.push_back(key + "=" + says);
    Facts facts = probe(args);
    EXPECT_EQ(facts["hooked"], "1");
    ASSERT_EQ(facts["nameChanges"], std::to_string(presses.size())) << "a press went unsaid";
    for (std::size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(presses[i].first);
        EXPECT_EQ(spoken(facts["heard." + std::to_string(i)]), presses[i].second);
        if (i > 0) {
            EXPECT_NE(facts["heard." + std::to_string(i)], facts["heard." + std::to_string(i - 1)]);
        }
    }
    EXPECT_EQ(facts["value.1"], "5");
    EXPECT_EQ(facts["description.1"], "pending plus; memory 255");
    closeWithAltF4(*zifferonProgram, window);
}

// The display's value is its text as shown, with the grouping commas; its name says it the same way.
TEST_F(WineAccessible, TheDisplaysValueIsTheShownText) {
    startProgram();
    if (HasFatalFailure()) return;
    Facts facts = probe({"press", "1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(facts["value.1"], "1,234,567");
    EXPECT_EQ(facts["name.1"], "1,234,567");
    closeWithAltF4(*zifferonProgram, window);
}

// Open descriptors of a process, -1 when it cannot be read.
long descriptorsOf(pid_t pid) {
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder) return -1;
    long count = 0;
    while (readdir(folder)) ++count;
    closedir(folder);
    return count;
}

// The session's wineserver, which holds a descriptor for every mapping a Wine process leaves open.
pid_t wineserver() {
    std::ifstream pids(std::string(SESSION_DIR) + "/pids");
    for (std::string line; std::getline(pids, line);) {
        if (line.rfind("WINESERVER_PID=", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(15)));
    }
    return -1;
}

// A client's request for the object is sent; another program can post one, whose answer nobody collects.
// 30,000 of them (more than Wine's global atoms) leave the window's and the wineserver's descriptors and the
// atom table as they were, the window still answers, and a new program still registers its window class.
TEST_F(WineAccessible, PostedObjectRequestsLeaveNothingBehind) {
    startProgram();
    if (HasFatalFailure()) return;
    const pid_t server = wineserver();
    ASSERT_GT(server, 0) << "no wineserver in " << SESSION_DIR;
    ASSERT_EQ(probe({"read"})["object"], "1");  // OLE loaded and its first answer made, before the counts
    const long windowBefore = descriptorsOf(zifferonProgram->pid), serverBefore = descriptorsOf(server);
    Facts facts = probe({"flood", "30000"});
    ASSERT_EQ(facts["posted"], "30000");
    EXPECT_EQ(facts["alive"], "1");
    // Flat, but for what other Wine processes come and go with meanwhile: a leak is one of each per request.
    EXPECT_LE(std::stol(facts["atoms.after"]), std::stol(facts["atoms.before"]) + 8) << "global atoms leaked";
    EXPECT_LE(descriptorsOf(zifferonProgram->pid), windowBefore + 8) << "the window's descriptors leaked";
    EXPECT_LE(descriptorsOf(server), serverBefore + 64) << "the wineserver's descriptors leaked";
    EXPECT_EQ(probe({"register"})["registered"], "1") << "a new program cannot register its window class";
    EXPECT_EQ(spoken(probe({"read"})["name.1"]), "blank") << "the window no longer answers a client";
    closeWithAltF4(*zifferonProgram, window);
}

// A start imports no OLE DLL: oleacc, OLE and OLE Automation come only with a client's first request.
TEST_F(WineAccessible, TheProgramImportsNoOleDll) {
    const ToolResult dump = runTool({OBJDUMP, "-p", WINDOWS_PROGRAM}, milliseconds(30000));
    ASSERT_EQ(dump.exitCode, 0);
    std::string lower = dump.output;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    ASSERT_NE(lower.find("dll name: user32.dll"), std::string::npos) << "objdump listed no imports";
    for (const char* dll : {"ole32.dll", "oleaut32.dll", "oleacc.dll", "uiautomationcore.dll"}) {
        EXPECT_EQ(lower.find(std::string("dll name: ") + dll), std::string::npos) << dll;
    }
}

}  // namespace
}  // namespace wine_test
