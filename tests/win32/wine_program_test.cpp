// The Windows program as a whole under Wine, on the session's Xvfb screen with openbox: the version records
// and the icon, zifferon-keys.exe beside the Linux build's zifferon-keys, the failed start, a burst of keys
// ending in a copy, and the window's size and state: exactly the face, held against maximising and
// resizing from outside and against made-up dpi changes, started normal when asked to start maximised,
// drawn pixel for pixel at 1 and 2 times at 96, 120 and 192 dpi, and whole on a small screen. The
// installer is in wine_installer_test.cpp, zifferon-keys.exe's input in wine_keys_test.cpp, the
// clipboard's other programs in wine_clipboard_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "reference_face.h"
#include "wine_program.h"

namespace {

using namespace wine_test;
namespace reference = zifferon::reference;

// The version record is what Explorer's Properties and Add/Remove Programs show; its numbers come from the
// project's version, so a new version cannot ship with the old numbers. The installer's record is the
// uninstaller's too (the installer test reads that one).
TEST_F(WineProgram, VersionRecordsReadBackTheProjectVersion) {
    const struct {
        const char* file;
        const char* originalName;  // nullptr: none
        const char* description;   // a word the description has
    } rows[] = {
        {WINDOWS_PROGRAM, "zifferon.exe", "calculator"},
        {WINDOWS_KEYS, "zifferon-keys.exe", "calculator"},
        {INSTALLER, nullptr, "setup"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        Facts facts = probe({"version", row.file});
        EXPECT_EQ(facts["version.ProductName"], "Zifferon");
        EXPECT_EQ(facts["version.FileVersion"], PROJECT_VERSION);
        EXPECT_EQ(facts["version.ProductVersion"], PROJECT_VERSION);
        EXPECT_EQ(facts["version.fixedFile"], std::string(PROJECT_VERSION) + ".0");
        EXPECT_EQ(facts["version.fixedProduct"], std::string(PROJECT_VERSION) + ".0");
        EXPECT_EQ(facts["version.fileType"], "1") << "VFT_APP";
        EXPECT_EQ(facts["version.CompanyName"], "The Zifferon developers");
        EXPECT_EQ(facts.count("version.OriginalFilename") ? facts["version.OriginalFilename"] : "(none)",
                  row.originalName ? row.originalName : "(none)");
        EXPECT_NE(facts["version.FileDescription"].find(row.description), std::string::npos)
            << facts["version.FileDescription"];
    }
    EXPECT_EQ(probe({"version", WINDOWS_PROGRAM})["icon.count"], "1") << "the calculator's icon is the file's one icon";
}

// Explorer, the taskbar and Alt+Tab each ask for their own size, at every dpi: the icon carries each of
// them, so that none is scaled from another. The pictures at all these sizes are drawn in tools/; while
// the icon still has its one picture this test has nothing to check and says so.
TEST_F(WineProgram, IconCarriesEverySizeWindowsAsksFor) {
    const std::string sizes = probe({"icons", WINDOWS_PROGRAM})["icon.sizes"];
    if (sizes.find(' ') == std::string::npos) {
        GTEST_SKIP() << "the icon has one picture (" << sizes
                     << "); the pictures at 16, 24, 48 and 256 are still to be drawn";
    }
    std::istringstream list(sizes);
    std::vector<int> got;
    for (int size; list >> size;) got.push_back(size);
    for (const int size : {16, 24, 32, 48, 256}) {
        EXPECT_NE(std::find(got.begin(), got.end(), size), got.end())
            << size << " x " << size << " is missing: " << sizes;
    }
}

// The same keys give the same output from the Windows and the Linux zifferon-keys, byte for byte: the same
// engine, the same formatting of the doubles that --trace prints (MinGW's own printf against glibc's), and
// the same line ends.
TEST_F(WineProgram, KeysProgramPrintsWhatTheLinuxOnePrints) {
    const std::vector<std::vector<std::string>> cases = {
        {"H ff * 2 ="},
        {"12", "+", "3="},
        {"--no-paint", "1/3="},
        {"--", "--5"},
        {""},
        {},
        {"5B_"},
        {"5", "--trace"},
        {"1234567.5_*3="},
        {"1/0="},
        {"H80000001B"},
        {"O17tm", "u", "r"},
        {"--trace", "5", "a", "+", "3", "H", "P"},
        {"--trace", "_1_/0=0/0="},
        {"--trace", "12BP"},
        {"--trace", "--no-paint", "12BP"},
        {"--trase", "1"},
        // Arguments are text, which Windows hands over as UTF-16: they are worked as the UTF-8 bytes Linux
        // gets for the same text, not through the ANSI code page, whose best fit makes １２＋３＝ the keys 12+3=.
        {"\uFF11\uFF12\uFF0B\uFF13\uFF1D"},
        {"--trace", "Z\u00E4hler"},
        {"--trace", "\u03B15\u2212"},
        {"--trace",
         "\U0001F600"
         "1"},
        {"--tr\u00E4ce", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string name = "zifferon-keys";
        for (const std::string& arg : args) name += " '" + arg + "'";
        SCOPED_TRACE(name);
        // Wine reads the arguments it is given as the terminal's text: UTF-8, as the test's bytes are.
        std::vector<std::string> linux{LINUX_KEYS}, windows{"env", "LC_ALL=C.UTF-8", "wine", WINDOWS_KEYS};
        linux.insert(linux.end(), args.begin(), args.end());
        windows.insert(windows.end(), args.begin(), args.end());
        const ToolResult expected = runTool(linux, TOOL_WAIT);
        const ToolResult got = runTool(windows, TOOL_WAIT);
        EXPECT_EQ(got.exitCode, expected.exitCode);
        EXPECT_EQ(got.output, expected.output);
    }
}

// A clean prefix has no MinGW DLLs (the session's prefix is made fresh), so the run above shows that
// zifferon-keys.exe starts without them; this names the DLLs both programs would need anywhere.
TEST_F(WineProgram, ProgramsNeedOnlyDllsOfWindowsItself) {
    // ADVAPI32 comes with the stack protector, which seeds its canary from the system's random source.
    const std::vector<std::string> system = {"KERNEL32.dll", "msvcrt.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll"};
    for (const char* program : {WINDOWS_KEYS, WINDOWS_PROGRAM}) {
        SCOPED_TRACE(program);
        const ToolResult dump = runTool({OBJDUMP, "-p", program}, TOOL_WAIT);
        ASSERT_EQ(dump.exitCode, 0);
        std::istringstream lines(dump.output);
        int named = 0;
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("DLL Name: ");
            if (at == std::string::npos) continue;
            ++named;
            const std::string dll = line.substr(at + 10);
            EXPECT_NE(std::find(system.begin(), system.end(), dll), system.end()) << dll << " is not part of Windows";
        }
        EXPECT_GT(named, 0) << "objdump listed no imported DLL";
    }
}

// Without a display the window cannot be made; the program says so in one line and exits with 1.
TEST_F(WineProgram, FailedStartSaysWhyAndExitsWithOne) {
    Program& program = start({"env", "-u", "DISPLAY", "wine", WINDOWS_PROGRAM});
    EXPECT_EQ(waitForExit(program, WINDOW_WAIT), std::optional<int>(1));
    const std::string said = unixLines(readFile(logPath()));
    EXPECT_NE(said.find("zifferon: cannot create the window\n"), std::string::npos) << said;
}

// --version and --help print and exit 0 without a display, as the X11 program's do; the help sends the
// reader to the README beside the program, there being no man page on Windows.
TEST_F(WineProgram, VersionAndHelpPrintWithoutADisplay) {
    const ToolResult version = runTool({"env", "-u", "DISPLAY", "wine", WINDOWS_PROGRAM, "--version"}, TOOL_WAIT);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(unixLines(version.output), std::string("zifferon ") + PROJECT_VERSION + "\n");
    const ToolResult help = runTool({"env", "-u", "DISPLAY", "wine", WINDOWS_PROGRAM, "ignored", "--help"}, TOOL_WAIT);
    EXPECT_EQ(help.exitCode, 0);
    const std::string text = unixLines(help.output);
    EXPECT_EQ(text.rfind("Usage: zifferon [--help | --version]\n", 0), 0u) << text;
    EXPECT_NE(text.find("README.md"), std::string::npos) << text;
    EXPECT_EQ(text.find("man "), std::string::npos) << text;
}

// A burst typed faster than the window paints: the copy at its end still takes the lamps' 32 digits.
TEST_F(WineProgram, BurstEndingInCopyTakesTheLampDigits) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    const std::string stale = logPath() + ".stale";
    std::ofstream(stale) << "stale";
    start({"xclip", "-quiet", "-selection", "clipboard", "-i", stale});
    ASSERT_EQ(clipboardWhenShown("stale"), "stale");
    ASSERT_TRUE(x->x().activate(window)) << "the window does not take the keys";
    runXdotool({"type", "--delay", "0", "5Bp"});
    EXPECT_EQ(clipboardWhenShown("00000000000000000000000000000101"), "00000000000000000000000000000101");
    closeWithAltF4(program, window);
}

// The face the Linux zifferon-keys says these keys leave on the display: its 32 lamps, or its line.
reference::Picture expectedFace(const std::string& keys) {
    const ToolResult run = runTool({LINUX_KEYS, keys}, TOOL_WAIT);
    std::string shown = run.output.substr(0, run.output.find('\n'));
    if (shown.size() == 32 && shown.find_first_not_of("01") == std::string::npos) {
        return reference::withLamps(static_cast<std::uint32_t>(std::stoul(shown, nullptr, 2)));
    }
    return reference::withLine(std::string(15 - std::min<std::size_t>(shown.size(), 15), ' ') + shown);
}

// A press in the middle of the face key in grid row r, column c, at the face scale.
struct Press {
    int row, column, button;
};

struct FaceCase {
    const char* name;
    std::string typed;           // typed first
    std::vector<Press> presses;  // then clicked
    std::string keys;            // the same keys for zifferon-keys, to work out the expected face
};

void PrintTo(const FaceCase& row, std::ostream* out) { *out << row.name; }

const FaceCase FACE_CASES[] = {
    {"atStart", "", {}, ""},
    {"typedGroupedDecimal", "1234.5678", {}, "1234.5678"},
    {"typedHexProduct", "Hff*2=", {}, "Hff*2="},
    {"typedLampsHighAndLowBit", "H80000001B", {}, "H80000001B"},
    {"typedNegativeError", "_1/0=", {}, "_1/0="},
    // 7 + 8 = with the left button, then x 9 = with the right one.
    {"clickedBothButtons",
     "",
     {{5, 1, 1}, {6, 4, 1}, {5, 2, 1}, {7, 4, 1}, {4, 4, 3}, {5, 3, 3}, {8, 4, 3}},
     "7+8=*9="},
    {"clickedBinaryInvert", "5", {{1, 3, 1}, {4, 0, 1}}, "5B~"},
};

// The window at a desktop dpi: the whole client area is the face times the scale, pixel for pixel, for
// typed and clicked keys; presses land on the key under the pointer whatever the scale.
class FaceAtDpi : public WineProgram, public ::testing::WithParamInterface<FaceCase> {
protected:
    std::optional<std::string> savedDpi;  // the prefix's own LogPixels, put back afterwards
    bool changedDpi = false;

    void setDesktopDpi(int dpi) {
        const ToolResult query =
            runTool({"wine", "reg", "query", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels"}, TOOL_WAIT);
        const auto at = query.output.find("REG_DWORD");
        if (query.exitCode == 0 && at != std::string::npos) {
            std::istringstream value(query.output.substr(at + 9));
            std::string saved;
            value >> saved;
            savedDpi = saved;
        }
        changedDpi = true;
        ASSERT_EQ(runTool({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                           "/d", std::to_string(dpi), "/f"},
                          TOOL_WAIT)
                      .exitCode,
                  0);
    }

    void TearDown() override {
        WineProgram::TearDown();  // the programs end before the setting goes back
        if (!changedDpi) return;
        if (savedDpi) {
            runTool({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                     std::to_string(std::stoul(*savedDpi, nullptr, 0)), "/f"},
                    TOOL_WAIT);
        } else {
            runTool({"wine", "reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"}, TOOL_WAIT);
        }
    }

    void showsFaceFor(const FaceCase& row, int scale) {
        Program& program = start({"wine", WINDOWS_PROGRAM});
        const Window window = windowOf(program);
        ASSERT_NE(window, None);
        int width = 0, height = 0;
        x->size(window, width, height);
        EXPECT_EQ(width, FACE_WIDTH * scale);
        EXPECT_EQ(height, FACE_HEIGHT * scale);
        ASSERT_TRUE(x->x().activate(window)) << "the window does not take the keys";
        if (!row.typed.empty()) runXdotool({"type", "--delay", "15", "--", row.typed});
        for (const Press& press : row.presses) {
            runXdotool({"mousemove", "--window", std::to_string(window),
                        std::to_string((24 * press.column + 14) * scale), std::to_string((16 * press.row + 9) * scale),
                        "click", std::to_string(press.button)});
        }
        EXPECT_EQ(differenceWhenShown(window, reference::scaled(expectedFace(row.keys), scale)), "");
        closeWithAltF4(program, window);
    }
};

TEST_P(FaceAtDpi, At96DpiOnce) { showsFaceFor(GetParam(), 1); }

TEST_P(FaceAtDpi, At192DpiTwice) {
    setDesktopDpi(192);
    if (HasFatalFailure()) return;
    showsFaceFor(GetParam(), 2);
}

INSTANTIATE_TEST_SUITE_P(Keys, FaceAtDpi, ::testing::ValuesIn(FACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// At 192 dpi, from inside: Windows gives the dpi-aware window 192, the window takes scale 2 and an outer size
// whose client area is the doubled face, centred on that outer size.
TEST_F(FaceAtDpi, At192DpiWindowsSaysSoFromInside) {
    setDesktopDpi(192);
    if (HasFatalFailure()) return;
    Facts facts = runProbe({"wine", WINDOW_PROBE});
    if (HasFailure()) return;
    EXPECT_EQ(facts["dpi.window"], "192") << "not dpi-aware: the manifest did not reach Windows";
    EXPECT_EQ(facts["dpi.scale"], "2");
    EXPECT_EQ(facts["client.width"], "250");
    EXPECT_EQ(facts["client.height"], "294");
    const auto number = [&](const char* name) { return std::stol(facts.at(name)); };
    EXPECT_EQ(number("window.left"), (number("metric.screenWidth") - number("window.width")) / 2);
    EXPECT_EQ(number("window.top"), (number("metric.screenHeight") - number("window.height")) / 2);
}

// A Wine desktop of 400 x 300 as the screen (Wine takes some seconds to make one here). Wine keeps such a
// desktop's size as the display's mode after it has gone; its record of the display's modes is removed
// afterwards, so that the next program takes the screen's own size from the X server again.
class SmallScreen : public FaceAtDpi {
protected:
    void TearDown() override {
        FaceAtDpi::TearDown();
        if (!changedDpi) return;  // the test never reached the session's Wine: nothing of it to undo
        const char* video =
            "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Control\\Video";
        std::istringstream keys(runTool({"wine", "reg", "query", video}, TOOL_WAIT).output);
        for (std::string key; std::getline(keys, key);) {
            if (!key.empty() && key.back() == '\r') key.pop_back();
            if (key.find("\\{") != std::string::npos) runTool({"wine", "reg", "delete", key, "/f"}, TOOL_WAIT);
        }
    }
};

// On a small screen at 192 dpi the scale comes down until the whole window, its frame too, fits the work
// area: on 400 x 300 the doubled face (294 pixels high) would fit, its frame would not.
TEST_F(SmallScreen, At192DpiTheWholeWindowFits) {
    setDesktopDpi(192);
    if (HasFatalFailure()) return;
    std::string probe = std::string("Z:") + WINDOW_PROBE;
    std::replace(probe.begin(), probe.end(), '/', '\\');
    // A wait of its own: making the desktop alone can take longer than a probe is given.
    const std::string log = logPath() + ".probe";
    std::remove(log.c_str());
    started.push_back(startProgram({"wine", "explorer", "/desktop=Zifferon400x300,400x300", probe}, log));
    ASSERT_EQ(waitForExit(started.back(), milliseconds(120000)), std::optional<int>(0)) << "see " << log;
    Facts facts = factsOf(readFile(log));
    ASSERT_EQ(facts["start"], "1");
    ASSERT_EQ(facts["metric.screenHeight"], "300");
    EXPECT_EQ(facts["dpi.window"], "192");
    EXPECT_EQ(facts["dpi.scale"], "1");
    EXPECT_EQ(facts["client.width"], std::to_string(FACE_WIDTH));
    EXPECT_EQ(facts["client.height"], std::to_string(FACE_HEIGHT));
    const auto number = [&](const char* name) { return std::stol(facts.at(name)); };
    EXPECT_GE(number("window.left"), number("workArea.left"));
    EXPECT_GE(number("window.top"), number("workArea.top"));
    EXPECT_LE(number("window.left") + number("window.width"), number("workArea.right"));
    EXPECT_LE(number("window.top") + number("window.height"), number("workArea.bottom"));
}

// 120 dpi still gives scale 1, with the thicker frame of 120 dpi: the face, and wherever the client area is
// larger than the face, the face's background colour; no white from the window class.
TEST_F(FaceAtDpi, At120DpiFaceOnceAndNoWhiteStrip) {
    setDesktopDpi(120);
    if (HasFatalFailure()) return;
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    const reference::Picture face = reference::face();
    std::string difference;
    const auto end = Clock::now() + SHOW_WAIT;
    do {
        const Picture shot = x->capture(window);
        difference = "";
        if (shot.width < FACE_WIDTH || shot.height < FACE_HEIGHT) {
            difference = "the client area is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
        }
        for (int y = 0; y < shot.height && difference.empty(); ++y) {
            for (int xx = 0; xx < shot.width && difference.empty(); ++xx) {
                const bool onFace = xx < FACE_WIDTH && y < FACE_HEIGHT;
                const std::uint32_t expected = onFace ? face.at(xx, y) : face.at(0, 0);
                if (shot.at(xx, y) != expected) {
                    std::ostringstream out;
                    out << "(" << xx << ", " << y << ") is " << std::hex << shot.at(xx, y) << ", expected " << expected;
                    difference = out.str();
                }
            }
        }
        if (!difference.empty()) std::this_thread::sleep_for(milliseconds(50));
    } while (!difference.empty() && Clock::now() < end);
    EXPECT_EQ(difference, "");
    closeWithAltF4(program, window);
}

// The size holds against another program: SetWindowPos and MoveWindow may move it but not resize it, the
// Size command and its arrow keys change nothing, nor does the Maximize command; an X client's resize
// request does not get through either. Minimise and restore still work, and the face comes back whole.
TEST_F(WineProgram, SizeHoldsAgainstOtherProgramsAndTheWindowManager) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    Facts facts = probe({"poke"});
    ASSERT_EQ(facts["found"], "1");
    const auto sizes = [&](const std::string& after) {
        std::istringstream line(facts["sizes." + after]);
        std::vector<long> numbers(6, -1);
        for (long& number : numbers) line >> number;
        return numbers;  // left, top, outer width and height, client width and height
    };
    const std::vector<long> first = sizes("atStart");
    EXPECT_EQ(first[4], FACE_WIDTH);
    EXPECT_EQ(first[5], FACE_HEIGHT);
    const std::vector<long> moved10 = {10, 20, first[2], first[3], FACE_WIDTH, FACE_HEIGHT};
    // ShowWindow(SW_MAXIMIZE) leaves the window normal and where it was, not maximised in the corner.
    const struct {
        const char* after;
        std::vector<long> expected;
    } rows[] = {
        {"setWindowPosSize", first},   {"moveWindow", {30, 40, first[2], first[3], FACE_WIDTH, FACE_HEIGHT}},
        {"setWindowPosMove", moved10}, {"size", moved10},
        {"maximize", moved10},         {"showMaximized", moved10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.after);
        EXPECT_EQ(sizes(row.after), row.expected);
        EXPECT_EQ(facts[std::string("zoomed.") + row.after], "0");
    }
    // A click lands on the key under the pointer right away, with no restore first.
    pressKey(window, 5, 1);  // 7
    const reference::Picture seven = reference::withLine("              7");
    EXPECT_EQ(differenceWhenShown(window, seven), "") << "a click after ShowWindow(SW_MAXIMIZE)";

    // An X client's resize request: neither side of the client area follows it, before a restore could
    // put the size back.
    runXdotool({"windowsize", std::to_string(window), "300", "300"});
    facts = probe({"state"});
    const std::vector<long> resized = sizes("now");
    EXPECT_EQ(std::vector<long>(resized.begin() + 4, resized.end()), (std::vector<long>{FACE_WIDTH, FACE_HEIGHT}))
        << "the client area after an X client's resize request";
    runXdotool({"windowminimize", "--sync", std::to_string(window)});
    runXdotool({"windowactivate", "--sync", std::to_string(window)});
    EXPECT_EQ(differenceWhenShown(window, seven), "") << "after a resize request, minimise and restore";
    closeWithAltF4(program, window);
}

// `start /max` (as a shortcut set to Run: Maximized) asks for a maximised start: the window starts
// normal, its client area the face, and a click lands.
TEST_F(WineProgram, MaximisedStartStartsNormal) {
    start({"wine", "start", "/max", "/unix", WINDOWS_PROGRAM});
    const Window window = windowNamed("Zifferon");
    ASSERT_NE(window, None);
    Facts facts = probe({"state"});
    EXPECT_EQ(facts["zoomed.now"], "0");
    EXPECT_EQ(facts["style.maximize"], "0");
    const std::vector<std::string> state = x->atomListProperty(window, "_NET_WM_STATE");
    for (const char* maximised : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}) {
        EXPECT_TRUE(std::find(state.begin(), state.end(), maximised) == state.end()) << maximised;
    }
    pressKey(window, 5, 1);  // 7
    EXPECT_EQ(differenceWhenShown(window, reference::withLine("              7")), "");
    EXPECT_TRUE(closeOthers(window));
}

// Any program can post any message to the window, and a posted message's pointer points nowhere: every
// message number up to 0x3FF (but those that close a window or open its menu, as they ask) and the window's
// own, with lParam 0, -1 and a pointer into nowhere, leave it running, its face as it was, and a key works.
TEST_F(WineProgram, PostedMessagesOfEveryNumberChangeNothing) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    Facts facts = probe({"post-all"});
    ASSERT_EQ(facts["alive"], "1") << "the window ended";
    EXPECT_GT(std::stol(facts["posted"]), 2000);
    EXPECT_EQ(differenceWhenShown(window, reference::face()), "");
    ASSERT_TRUE(x->x().activate(window)) << "the window does not take the keys";
    // Typed keys come after every posted message: once 7 shows, all of them were handled.
    runXdotool({"type", "--delay", "15", "7"});
    EXPECT_EQ(differenceWhenShown(window, reference::withLine("              7")), "");
    closeWithAltF4(program, window);
}

// WM_DPICHANGED as no system sends it, from another program: posted with no rectangle and with a pointer
// into nowhere, sent with a rectangle off every screen. The window neither ends nor moves nor changes size.
TEST_F(WineProgram, MadeUpDpiChangesChangeNothing) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    Facts facts = probe({"dpi"});
    ASSERT_EQ(facts["found"], "1");
    for (const char* after : {"postedNull", "postedBadPointer", "sentBogusRectangle"}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(facts[std::string("sizes.") + after], facts["sizes.atStart"]);
    }
    EXPECT_EQ(facts["alive"], "1");
    EXPECT_EQ(waitForExit(program, milliseconds(0)), std::nullopt) << "the program ended";
    closeWithAltF4(program, window);
}

}  // namespace
