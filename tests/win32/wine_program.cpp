/*
 * Runs Windows programs under Wine for the tests and looks at them from outside, through xdotool,
 * xclip and captures of the X window. The waits for a picture or a clipboard text poll until they
 * match or SHOW_WAIT is over, then return the last result for the test to compare. Processes the
 * test did not start are known only by their windows: processOf records their ids in others, which
 * TearDown goes through after the fixture's own clean-up.
 */
#include "wine_program.h"

#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace wine_test {

namespace reference = zifferon::reference;

std::string unixLines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the '\r' directly before a '\n' goes: "a\r\r\nb" becomes "a\r\nb", and a '\r' at
        // the end of the text stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

void WineProgram::SetUp() {
    WineFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Shortcuts made by the installer must not become menu entries of this machine's desktop.
    const std::string overrides = std::getenv("WINEDLLOVERRIDES") ? std::getenv("WINEDLLOVERRIDES") : "";
    // The setting stays in this process's environment, so a later SetUp finds the name and does
    // not append it again.
    if (overrides.find("winemenubuilder") == std::string::npos) {
        setenv("WINEDLLOVERRIDES", (overrides + ";winemenubuilder.exe=d").c_str(), 1);
    }
}

void WineProgram::TearDown() {
    WineFixture::TearDown();
    for (const pid_t pid : others) {
        if (!zifferon::window_support::hasEnded(pid)) kill(pid, SIGTERM);
    }
}

std::string WineProgram::prefixPath(const std::string& underDriveC) {
    return std::string(std::getenv("WINEPREFIX")) + "/drive_c/" + underDriveC;
}

void WineProgram::runXdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const ToolResult result = runTool(args, TOOL_WAIT);
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_EQ(result.exitCode, 0) << "xdotool " << args[1] << " failed";
}

// Keys lie 24 pixels apart across and 16 down: row 5, column 1 is clicked at (38, 89).
void WineProgram::pressKey(Window window, int row, int column) {
    runXdotool({"mousemove", "--window", std::to_string(window), std::to_string(24 * column + 14),
                std::to_string(16 * row + 9), "click", "1"});
}

std::string WineProgram::differenceWhenShown(Window window, const reference::Picture& expected) {
    std::string difference;
    const auto end = Clock::now() + SHOW_WAIT;
    do {
        const Picture shot = x->capture(window);
        // Sizes are compared first, because the pixel comparison is only given pictures of equal
        // size.
        if (shot.width != expected.width || shot.height != expected.height) {
            difference = "the client area is " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
                         ", the picture " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
        } else {
            difference = reference::difference(expected, shot.pixels.data(), shot.width, shot.height);
        }
        if (!difference.empty()) std::this_thread::sleep_for(milliseconds(50));
    } while (!difference.empty() && Clock::now() < end);
    return difference;
}

std::string WineProgram::clipboardWhenShown(const std::string& expected) {
    std::string text;
    const auto end = Clock::now() + SHOW_WAIT;
    do {
        const ToolResult result = runTool({"xclip", "-o", "-selection", "clipboard"}, TOOL_WAIT);
        // A failed xclip reads as "(no text)", which keeps it apart from an empty text.
        text = result.exitCode == 0 ? result.output : "(no text)";
        if (text != expected) std::this_thread::sleep_for(milliseconds(50));
    } while (text != expected && Clock::now() < end);
    return text;
}

Facts WineProgram::probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wine", PROGRAM_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProbe(argv);
}

Window WineProgram::windowNamed(const std::string& name) {
    // xdotool waits for the window itself; the deadline ends the wait for one that never comes.
    const ToolResult found =
        runTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}, WINDOW_WAIT);
    std::istringstream ids(found.output);
    unsigned long id = None;
    // With several matches the first id printed is taken; with no output id stays None.
    ids >> id;
    EXPECT_NE(id, None) << "no visible window titled " << name;
    return static_cast<Window>(id);
}

pid_t WineProgram::processOf(Window window) {
    const std::vector<unsigned long> pid = x->x().cardinalProperty(window, "_NET_WM_PID");
    if (pid.size() != 1) return -1;
    others.push_back(static_cast<pid_t>(pid[0]));
    return others.back();
}

bool WineProgram::closeOthers(Window window) {
    const pid_t pid = processOf(window);
    return pid > 0 && x->x().closeThroughWindowManager(pid, window, EXIT_WAIT);
}

}  // namespace wine_test
