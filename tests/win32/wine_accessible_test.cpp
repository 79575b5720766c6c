// zifferon.exe as Windows screen readers read it, through MSAA under Wine: a MinGW client in another process
// (probe/accessible_probe.cpp) reads the client object and its 41 children, presses keys by name with
// accDoDefaultAction and hears the display's name changes as out-of-context WinEvents; and the program
// imports no OLE DLL, which it loads only when a client first asks. The expected names and places are the
// shell's model's.
#include <algorithm>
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
}

// Each press by name is the key itself, answered before it works; the display is announced once per change,
// not for a refused key nor for one that leaves it as it is.
TEST_F(WineAccessible, KeysPressedByNameChangeTheDisplayAndAnnounceIt) {
    startProgram();
    if (HasFatalFailure()) return;
    Facts facts = probe({"press", "hexadecimal=hex 0", "hex digit D=hex D", "hex digit A=hex D A.", "decimal=218",
                         "clear all=blank", "7=7", "hex digit A=", "plus=", "8=8", "equals=15"});
    EXPECT_EQ(facts["hooked"], "1");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(facts["pressed." + std::to_string(i)], "ok") << i;
    EXPECT_EQ(facts["value.1"], "15");
    EXPECT_EQ(facts["name.1"], "15");
    EXPECT_EQ(facts["nameChanges"], "8");
    EXPECT_GE(std::stoi(facts["valueChanges"].empty() ? "0" : facts["valueChanges"]), 7);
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
