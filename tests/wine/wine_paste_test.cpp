// Paste and the literal copy of the Windows program under Wine: xclip holds a text on the X clipboard,
// which Wine offers the program as CF_UNICODETEXT; xdotool presses Ctrl+V or Shift+Insert, and the
// window's pixels and the X bells show what the program did. Ctrl+C and Ctrl+Insert are read back with
// xclip, from the clipboard Wine hands to X.
#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <memory>
#include <thread>

#include "reference_face.h"
#include "wine_session.h"

namespace {

using namespace wine_test;

constexpr milliseconds WINDOW_WAIT{20000};
constexpr milliseconds EXIT_WAIT{10000};
constexpr milliseconds TOOL_WAIT{10000};
constexpr milliseconds SHOW_WAIT{5000};  // for a picture, a clipboard text or bells to arrive
constexpr milliseconds QUIET_TIME{300};  // no further bell within this time counts as none

// The face with text right-aligned in the 15 display cells.
Picture withLine(const std::string& text) {
    const zifferon::reference::Picture face = zifferon::reference::withLine(std::string(15 - text.size(), ' ') + text);
    return {face.width, face.height, face.pixels};
}

class WinePaste : public ::testing::Test {
protected:
    std::unique_ptr<XSession> x;
    std::list<Program> started;  // a list, so references to its programs stay valid
    Window window = None;
    int width = 0, height = 0;

    void SetUp() override {
        std::string why;
        if (!joinSession(SESSION_DIR, why)) GTEST_SKIP() << why;
        ASSERT_TRUE(std::ifstream(WINDOWS_PROGRAM).good())
            << WINDOWS_PROGRAM << " is missing: build the windows preset first (tools/run-tests does)";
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

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        const ToolResult result = runTool(args, TOOL_WAIT);
        ASSERT_EQ(result.exitCode, 0) << "xdotool " << args[1] << " failed";
    }

    // Starts the Windows program and waits until it shows the blank face and has the focus.
    void startCalculator() {
        Program& program = start({"wine", WINDOWS_PROGRAM});
        window = x->windowOf(program.pid, WINDOW_WAIT);
        ASSERT_NE(window, None) << "no window of PID " << program.pid;
        x->size(window, width, height);
        expectPicture(withLine(""), "the blank face");
        xdotool({"windowactivate", "--sync", std::to_string(window)});
    }

    // Waits until the window's client area shows expected (as far as the frame lets it show the face).
    void expectPicture(const Picture& expected, const std::string& what) {
        std::string difference;
        const auto end = Clock::now() + SHOW_WAIT;
        do {
            difference = firstDifference(x->capture(window), expected, width, height);
            if (!difference.empty()) std::this_thread::sleep_for(milliseconds(50));
        } while (!difference.empty() && Clock::now() < end);
        EXPECT_EQ(difference, "") << what;
    }

    void expectLine(const std::string& text) { expectPicture(withLine(text), "showing " + text); }

    void type(const std::string& keys) {
        if (!keys.empty()) xdotool({"type", "--delay", "15", "--", keys});
    }

    // Makes xclip the clipboard's owner with text and waits until it answers.
    void offer(const std::string& text) {
        const std::string file = logPath() + ".clip";
        std::ofstream(file) << text;
        start({"xclip", "-quiet", "-selection", "clipboard", "-i", file});
        const auto end = Clock::now() + SHOW_WAIT;
        while (clipboard() != text && Clock::now() < end) std::this_thread::sleep_for(milliseconds(50));
        ASSERT_EQ(clipboard(), text) << "xclip does not offer the text";
    }

    std::string clipboard() {
        const ToolResult result = runTool({"xclip", "-o", "-selection", "clipboard"}, TOOL_WAIT);
        return result.exitCode == 0 ? result.output : "(no text)";
    }

    void expectClipboard(const std::string& text) {
        std::string last = clipboard();
        const auto end = Clock::now() + SHOW_WAIT;
        while (last != text && Clock::now() < end) {
            std::this_thread::sleep_for(milliseconds(50));
            last = clipboard();
        }
        EXPECT_EQ(last, text);
    }

    // Waits for count bells since before, then a little longer, so that one more would have been counted.
    void expectBells(int before, int count) {
        const auto end = Clock::now() + SHOW_WAIT;
        while (x->bells() - before < count && Clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
        std::this_thread::sleep_for(QUIET_TIME);
        EXPECT_EQ(x->bells() - before, count);
    }
};

struct PasteCase {
    const char* name;
    const char* key;      // the paste key, as xdotool names it
    const char* before;   // typed before the paste
    const char* text;     // on the clipboard
    const char* shown;    // the display line afterwards; nullptr: refused, the 7 typed before stays
    const char* after;    // typed after the paste
    const char* finally;  // the display line at the end
};

void PrintTo(const PasteCase& row, std::ostream* out) { *out << row.name; }

class WinePasteKeys : public WinePaste, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(WinePasteKeys, ShowTheNumberOrRefuseWithOneBell) {
    const PasteCase& row = GetParam();
    offer(row.text);
    startCalculator();
    type(row.before);
    if (!row.shown) expectLine("7");
    const int before = x->bells();
    xdotool({"key", "--clearmodifiers", row.key});
    if (row.shown) {
        expectLine(row.shown);
        expectBells(before, 0);
    } else {
        expectBells(before, 1);
        expectLine("7");
    }
    type(row.after);
    expectLine(row.finally);
}

const PasteCase PASTE_CASES[] = {
    {"hexWithGroupingComma", "ctrl+v", "H", "0xDEAD,BEEF", "0xDEAD,BEEF", "", "0xDEAD,BEEF"},
    {"negativeDecimalWithGrouping", "ctrl+v", "7", "-1,234.5", "-1,234.5", "+1=", "-1,233.5"},
    {"hexPrefixInDecimalTypesItsValue", "ctrl+v", "", "0x10", "16", "+1=", "17"},
    {"shiftInsert", "shift+Insert", "5+", "3", "3", "=", "8"},
    {"exponentRefused", "ctrl+v", "7", "1e5", nullptr, "8", "78"},
    {"severalNumbersRefused", "ctrl+v", "7", "12 34 56 x", nullptr, "8", "78"},
};

INSTANTIATE_TEST_SUITE_P(Texts, WinePasteKeys, ::testing::ValuesIn(PASTE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinePaste, CtrlCAndCtrlInsertCopyTheLiteral) {
    offer("stale");
    startCalculator();
    const int before = x->bells();
    type("1234567.5");
    xdotool({"key", "--clearmodifiers", "ctrl+c"});
    expectClipboard("1234567.5");
    xdotool({"key", "Escape"});
    type("Hdeadbeef");
    xdotool({"key", "--clearmodifiers", "ctrl+Insert"});
    expectClipboard("0xDEADBEEF");
    type("p");  // the copy key still copies what the display shows
    expectClipboard("0xDEAD,BEEF");
    expectBells(before, 0);
}

}  // namespace
