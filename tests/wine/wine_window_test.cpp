// The Windows program end to end under Wine, on the session's Xvfb screen with openbox: what Windows
// reports about the window from inside (the probe), what the X server sees of it (title, stacking, size),
// and, for the same keys typed and clicked, the same pictures, clipboard texts and bells as the X11 program.
// The X11 program runs in the same test for the same keys; the two windows never share the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "wine_session.h"

namespace {

using namespace wine_test;

// The first start in a session also starts Wine's own services, which takes a few seconds.
constexpr milliseconds WINDOW_WAIT{20000};
constexpr milliseconds EXIT_WAIT{10000};
constexpr milliseconds TOOL_WAIT{10000};
constexpr milliseconds SHOW_WAIT{5000};   // for a picture, a clipboard text or bells to arrive
constexpr milliseconds QUIET_TIME{300};   // no further bell within this time counts as none

constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;

struct Action {
    enum Kind { TYPE, KEY, CLICK, SETTLE } kind;
    std::string text;  // characters to type, or an X key name
    int x = 0, y = 0, button = 1;
};

Action typed(std::string text) { return {Action::TYPE, std::move(text)}; }
Action key(std::string name) { return {Action::KEY, std::move(name)}; }
// A press in the middle of the face key in grid row r, column c.
Action keyCell(int row, int column, int button = 1) { return {Action::CLICK, "", 24 * column + 14, 16 * row + 9, button}; }
Action at(int x, int y, int button) { return {Action::CLICK, "", x, y, button}; }
// Waits until the window's picture stops changing: what was typed so far has been painted.
Action settle() { return {Action::SETTLE, ""}; }

std::string hex(long long value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

class WineTest : public ::testing::Test {
protected:
    std::unique_ptr<XSession> x;
    std::list<Program> started;  // a list, so references to its programs stay valid

    void SetUp() override {
        std::string why;
        if (!joinSession(SESSION_DIR, why)) GTEST_SKIP() << why;
        for (const char* program : {WINDOWS_PROGRAM, WINDOW_PROBE}) {
            ASSERT_TRUE(std::ifstream(program).good())
                << program << " is missing: build the windows preset first (tools/run-tests does)";
        }
        std::remove(logPath().c_str());
        x = std::make_unique<XSession>();
        ASSERT_TRUE(x->connected()) << "cannot open the session's display";
    }

    void TearDown() override {
        for (Program& program : started) stopProgram(program);
    }

    std::string logPath() const {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        return std::string(LOG_DIR) + "/" + name + ".log";
    }

    Program& start(const std::vector<std::string>& argv) {
        started.push_back(startProgram(argv, logPath()));
        return started.back();
    }

    void runXdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const ToolResult result = runTool(args, TOOL_WAIT);
        ASSERT_EQ(result.exitCode, 0) << "xdotool " << args[1] << " failed";
    }

    void activate(Window window) { runXdotool({"windowactivate", "--sync", std::to_string(window)}); }

    Picture settledPicture(Window window) {
        Picture last = x->capture(window);
        int same = 0;
        const auto end = Clock::now() + SHOW_WAIT;
        while (same < 5 && Clock::now() < end) {
            std::this_thread::sleep_for(milliseconds(30));
            Picture next = x->capture(window);
            same = next.pixels == last.pixels ? same + 1 : 0;
            last = std::move(next);
        }
        return last;
    }

    void act(Window window, const std::vector<Action>& actions) {
        activate(window);
        for (const Action& action : actions) {
            switch (action.kind) {
            case Action::TYPE:
                runXdotool({"type", "--delay", "15", "--", action.text});
                break;
            case Action::KEY:
                runXdotool({"key", action.text});
                break;
            case Action::CLICK:
                runXdotool({"mousemove", "--window", std::to_string(window), std::to_string(action.x),
                            std::to_string(action.y), "click", std::to_string(action.button)});
                break;
            case Action::SETTLE:
                settledPicture(window);
                break;
            }
        }
    }

    // Closes the program's window as a person does under openbox, with alt+F4, and checks that the process
    // ended with exit code 0.
    void closeWithAltF4(Program& program, Window window) {
        activate(window);
        runXdotool({"key", "alt+F4"});
        const std::optional<int> code = waitForExit(program, EXIT_WAIT);
        ASSERT_TRUE(code.has_value()) << "the program did not end after alt+F4";
        EXPECT_EQ(*code, 0);
    }

    Window windowOf(Program& program) {
        const Window window = program.pid > 0 ? x->windowOf(program.pid, WINDOW_WAIT) : None;
        EXPECT_NE(window, None) << "no window of PID " << program.pid;
        return window;
    }

    // The clipboard's text; "(no text)" when no program offers one.
    std::string clipboard() {
        const ToolResult result = runTool({"xclip", "-o", "-selection", "clipboard"}, TOOL_WAIT);
        return result.exitCode == 0 ? result.output : "(no text)";
    }

    // Polls the clipboard until it holds expected or the deadline passes; what it held last.
    std::string clipboardWhenShown(const std::string& expected) {
        std::string text = clipboard();
        const auto end = Clock::now() + SHOW_WAIT;
        while (text != expected && Clock::now() < end) {
            std::this_thread::sleep_for(milliseconds(50));
            text = clipboard();
        }
        return text;
    }
};

// What the probe printed: "name value" per line.
std::map<std::string, std::string> runProbe(Program& probe, const std::string& log) {
    std::map<std::string, std::string> facts;
    const std::optional<int> code = waitForExit(probe, WINDOW_WAIT);
    EXPECT_EQ(code, std::optional<int>(0)) << "the probe did not end cleanly; see " << log;
    std::ifstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto space = line.find(' ');
        if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
    }
    return facts;
}

class WindowFromInside : public WineTest {
protected:
    std::map<std::string, std::string> facts;

    void SetUp() override {
        WineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string log = logPath() + ".probe";
        std::remove(log.c_str());
        started.push_back(startProgram({"wine", WINDOW_PROBE}, log));
        facts = runProbe(started.back(), log);
        ASSERT_EQ(facts["start"], "1") << "the window did not start";
    }

    long long number(const std::string& name) {
        EXPECT_TRUE(facts.count(name)) << "the probe did not report " << name;
        return facts.count(name) ? std::stoll(facts[name]) : -1;
    }
};

TEST_F(WindowFromInside, ClassIsRegisteredAsTabled) {
    EXPECT_NE(number("class.found"), 0);
    EXPECT_EQ(number("class.style"), 3) << "CS_VREDRAW | CS_HREDRAW, no CS_DBLCLKS";
    EXPECT_EQ(number("class.procedureIsMainWndProc"), 1);
    EXPECT_EQ(number("class.extraBytes"), 0);
    EXPECT_EQ(number("class.windowExtraBytes"), 0);
    EXPECT_EQ(number("class.background"), 6) << "COLOR_WINDOW + 1";
    EXPECT_EQ(number("class.hasIcon"), 1) << "the ZIFFERON icon of the resource script";
    EXPECT_EQ(number("class.arrowCursor"), 1);
    EXPECT_EQ(number("class.hasMenuName"), 0);
}

TEST_F(WindowFromInside, StylesOuterSizeAndCentredPlace) {
    constexpr long long VISIBLE = 0x10000000, CLIP_SIBLINGS = 0x04000000;  // the system adds both
    EXPECT_EQ(hex(number("window.style") & ~(VISIBLE | CLIP_SIBLINGS)), hex(0x00CA0000));
    EXPECT_EQ(number("window.style") & VISIBLE, VISIBLE) << "shown";
    EXPECT_EQ(number("window.exStyle") & 8, 8) << "WS_EX_TOPMOST";
    // The client area is exactly the face; the outer size is what the platform's frame adds to it.
    EXPECT_EQ(number("client.width"), FACE_WIDTH);
    EXPECT_EQ(number("client.height"), FACE_HEIGHT);
    EXPECT_EQ(number("window.width"), number("adjusted.width"));
    EXPECT_EQ(number("window.height"), number("adjusted.height"));
    // The session's 1024 x 768 screen fits the window on both axes; centred on its real outer size.
    EXPECT_EQ(number("window.left"), (number("metric.screenWidth") - number("window.width")) / 2);
    EXPECT_EQ(number("window.top"), (number("metric.screenHeight") - number("window.height")) / 2);
}

// A per-monitor-aware window told of a new dpi takes the suggested place and the face's exact size at the
// new scale; 192 dpi is twice the face, 96 once.
TEST_F(WindowFromInside, DpiChangeRescalesAtTheSuggestedPlace) {
    EXPECT_EQ(number("dpi.scale"), 1) << "the session's desktop has 96 dpi";
    for (const auto& [dpi, scale] : {std::pair{192, 2}, std::pair{96, 1}}) {
        SCOPED_TRACE(dpi);
        const std::string name = "dpiChanged" + std::to_string(dpi);
        EXPECT_EQ(number(name + ".result"), 0);
        EXPECT_EQ(number(name + ".scale"), scale);
        EXPECT_EQ(number(name + ".client"), FACE_WIDTH * scale * 1000 + FACE_HEIGHT * scale) << "width * 1000 + height";
        EXPECT_EQ(number(name + ".left"), 0) << "not at the suggested place";
        EXPECT_EQ(number(name + ".top"), 0) << "not at the suggested place";
    }
}

TEST_F(WindowFromInside, SystemMenuHasNoSizeOrMaximize) {
    std::istringstream list(facts["menu.commands"]);
    std::vector<long long> commands;
    for (long long command; list >> command;) commands.push_back(command);
    const auto has = [&](long long command) {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    };
    EXPECT_FALSE(has(0xF000)) << "SC_SIZE";
    EXPECT_FALSE(has(0xF030)) << "SC_MAXIMIZE";
    for (long long kept : {0xF120, 0xF010, 0xF020, 0xF060}) EXPECT_TRUE(has(kept)) << hex(kept) << " was removed";
}

TEST_F(WindowFromInside, BitmapsComeFromTheResourceScript) {
    EXPECT_EQ(facts["bitmap.face"], "1 125 147");
    EXPECT_EQ(facts["bitmap.glyphs"], "1 145 7");
    EXPECT_EQ(facts["bitmap.lamps"], "1 2 7");
}

TEST_F(WindowFromInside, PaintReturnsZeroSecondStartFailsDestroyQuitsWithZero) {
    EXPECT_EQ(number("paint.result"), 0);
    EXPECT_EQ(number("secondStart"), 0) << "the class is registered already, so registration fails";
    EXPECT_EQ(number("secondStart.keptWindow"), 1);
    EXPECT_EQ(facts["secondStart.reason"], "cannot register the window class") << "the reason WinMain shows";
    EXPECT_EQ(number("quit.code"), 0);
}

class WineWindow : public WineTest {};

TEST_F(WineWindow, TitleTopmostAndClientSizeAsWindowsReportsIt) {
    const std::string probeLog = logPath() + ".probe";
    std::remove(probeLog.c_str());
    started.push_back(startProgram({"wine", WINDOW_PROBE}, probeLog));
    std::map<std::string, std::string> facts = runProbe(started.back(), probeLog);
    ASSERT_TRUE(facts.count("client.width") && facts.count("client.height"));

    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    EXPECT_EQ(x->textProperty(window, "WM_NAME"), "Zifferon");
    EXPECT_EQ(x->textProperty(window, "_NET_WM_NAME"), "Zifferon");
    const std::vector<std::string> state = x->atomListProperty(window, "_NET_WM_STATE");
    EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end()) << "not topmost";
    int width = 0, height = 0;
    x->size(window, width, height);
    EXPECT_EQ(std::to_string(width), facts["client.width"]);
    EXPECT_EQ(std::to_string(height), facts["client.height"]);
    closeWithAltF4(program, window);
}

TEST_F(WineWindow, AltF4EndsTheProcessWithExitCodeZero) {
    Program& program = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(program);
    ASSERT_NE(window, None);
    closeWithAltF4(program, window);
    EXPECT_FALSE(x->exists(window)) << "the window is still there";
}

TEST_F(WineWindow, FailedStartEndsWithExitCodeOne) {
    // Without a display Wine cannot create the window, so the start fails after the class is registered;
    // Wine's own diagnostic shows that it was the creation that failed.
    Program& program = start({"env", "-u", "DISPLAY", "WINEDEBUG=err+winediag", "wine", WINDOWS_PROGRAM});
    EXPECT_EQ(waitForExit(program, WINDOW_WAIT), std::optional<int>(1));
    std::ifstream log(logPath());
    const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("nodrv_CreateWindow"), std::string::npos) << said;
}

struct KeysCase {
    const char* name;
    std::vector<Action> actions;
};

void PrintTo(const KeysCase& row, std::ostream* out) { *out << row.name; }

class SamePictureAsX11 : public WineTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(SamePictureAsX11, ForTheSameKeys) {
    const KeysCase& row = GetParam();

    Program& onX11 = start({X11_PROGRAM});
    const Window x11Window = windowOf(onX11);
    ASSERT_NE(x11Window, None);
    act(x11Window, row.actions);
    const Picture expected = settledPicture(x11Window);
    ASSERT_EQ(expected.width, FACE_WIDTH) << "the X11 window is not drawn at scale 1";
    closeWithAltF4(onX11, x11Window);

    Program& onWine = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(onWine);
    ASSERT_NE(window, None);
    act(window, row.actions);
    int width = 0, height = 0;
    x->size(window, width, height);
    ASSERT_EQ(width, FACE_WIDTH);
    ASSERT_EQ(height, FACE_HEIGHT);
    // The whole client area is the face.
    std::string difference = "not compared";
    const auto end = Clock::now() + SHOW_WAIT;
    do {
        difference = firstDifference(x->capture(window), expected, width, height);
        if (!difference.empty()) std::this_thread::sleep_for(milliseconds(50));
    } while (!difference.empty() && Clock::now() < end);
    EXPECT_EQ(difference, "");
    closeWithAltF4(onWine, window);
}

const KeysCase PICTURE_CASES[] = {
    {"atStart", {}},
    {"typedDecimalWithGrouping", {typed("1234.5678")}},
    {"typedHexProduct", {typed("Hff*2=")}},
    {"typedLampsHighAndLowBit", {typed("H80000001B")}},
    {"typedErrorAndNegative", {typed("1/0="), settle(), typed("5_")}},
    {"namedKeysDeleteClearReturn", {typed("123"), key("BackSpace"), typed("*3"), key("Return"), key("Return")}},
    {"octalMemorySumRecall", {typed("O17tm"), key("Escape"), typed("r")}},
    // 7 + 8 = on the keypad with the left button, then 9 x 9 = with the right one.
    {"clickedLeftButton", {keyCell(5, 1), keyCell(6, 4), keyCell(5, 2), keyCell(7, 4)}},
    {"clickedRightButton", {keyCell(5, 3, 3), keyCell(4, 4, 3), keyCell(5, 3, 3), keyCell(8, 4, 3)}},
    {"clickedBaseKeysAndInvert", {keyCell(1, 1), keyCell(3, 3), keyCell(4, 0), keyCell(1, 3), keyCell(2, 3)}},
};

INSTANTIATE_TEST_SUITE_P(Keys, SamePictureAsX11, ::testing::ValuesIn(PICTURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClipCase {
    const char* name;
    std::vector<Action> actions;
    const char* text;
};

void PrintTo(const ClipCase& row, std::ostream* out) { *out << row.name; }

class SameClipboardAsX11 : public WineTest, public ::testing::WithParamInterface<ClipCase> {
protected:
    // Puts a stale text on the clipboard first, so that only a copy made by this program passes.
    std::string copyWith(Program& program, Window window, const std::vector<Action>& actions) {
        const std::string stale = logPath() + ".stale";
        std::ofstream(stale) << "stale";
        start({"xclip", "-quiet", "-selection", "clipboard", "-i", stale});
        EXPECT_EQ(clipboardWhenShown("stale"), "stale") << "cannot put the stale text on the clipboard";
        act(window, actions);
        const std::string text = clipboardWhenShown(GetParam().text);
        closeWithAltF4(program, window);
        return text;
    }
};

TEST_P(SameClipboardAsX11, ForTheSameKeys) {
    const ClipCase& row = GetParam();
    Program& onX11 = start({X11_PROGRAM});
    const Window x11Window = windowOf(onX11);
    ASSERT_NE(x11Window, None);
    EXPECT_EQ(copyWith(onX11, x11Window, row.actions), row.text) << "from the X11 window";

    Program& onWine = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(onWine);
    ASSERT_NE(window, None);
    EXPECT_EQ(copyWith(onWine, window, row.actions), row.text) << "from the Windows window";
}

const ClipCase CLIP_CASES[] = {
    {"emptyAtStart", {typed("P")}, ""},
    {"typedPGroupedDecimal", {typed("1234567P")}, "1,234,567"},
    {"lowerCasePNegative", {typed("5_p")}, "-5"},
    {"leftClickOnDisplayHex", {typed("Hff"), at(50, 8, 1)}, "0xFF"},
    {"rightClickOnDisplayOctal", {typed("8O"), at(4, 4, 3)}, "010"},
    // The lamps write their digits when painted, so the copy waits for that paint.
    {"binaryThirtyTwoDigits", {typed("H80000001B"), settle(), typed("P")}, "10000000000000000000000000000001"},
};

INSTANTIATE_TEST_SUITE_P(Copies, SameClipboardAsX11, ::testing::ValuesIn(CLIP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct BellCase {
    const char* name;
    std::vector<Action> actions;
    int bells;
};

void PrintTo(const BellCase& row, std::ostream* out) { *out << row.name; }

class BellPerRefusedKey : public WineTest, public ::testing::WithParamInterface<BellCase> {};

TEST_P(BellPerRefusedKey, UnderWine) {
    const BellCase& row = GetParam();
    Program& onWine = start({"wine", WINDOWS_PROGRAM});
    const Window window = windowOf(onWine);
    ASSERT_NE(window, None);
    const int before = x->bells();
    act(window, row.actions);
    const auto end = Clock::now() + SHOW_WAIT;
    while (x->bells() - before < row.bells && Clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
    std::this_thread::sleep_for(QUIET_TIME);
    EXPECT_EQ(x->bells() - before, row.bells);
    closeWithAltF4(onWine, window);
}

const BellCase BELL_CASES[] = {
    {"acceptedKeysNone", {typed("12+3=")}, 0},
    {"hexDigitInDecimal", {typed("a")}, 1},
    {"secondPoint", {typed("1..")}, 1},
    {"threeBinaryTwos", {typed("B222")}, 3},
    {"clickedHexDigitInDecimal", {keyCell(4, 1), keyCell(4, 1, 3)}, 2},
    {"unknownCodesSilent", {typed("gq#")}, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, BellPerRefusedKey, ::testing::ValuesIn(BELL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
