// What the tests of the Windows program as a whole share on top of the Wine fixture: the programs they
// need, a prefix that makes no menu entries of this machine's desktop, paths in the prefix, xdotool, the
// program probe, waiting for a window's picture or the clipboard's text, and a window found by its title
// (for a program that a shortcut or `start` started, whose process the test did not start itself). It
// decides nothing about what is right.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_face.h"
#include "wine_fixture.h"

namespace wine_test {

constexpr milliseconds TOOL_WAIT{60000};  // bounds a tool that hangs; a slow start under load is no hang
constexpr milliseconds SHOW_WAIT{30000};  // for a picture or a clipboard text to arrive on a busy machine

// A Windows console program's output with its "\r\n" line ends made "\n"; a lone "\n" is kept as it is,
// so that mixed line ends still show up as a difference.
std::string unixLines(const std::string& text);

class WineProgram : public WineFixture {
protected:
    std::vector<std::string> neededPrograms() const override { return {WINDOWS_PROGRAM, WINDOWS_KEYS, PROGRAM_PROBE}; }

    void SetUp() override;
    // Also ends the processes whose windows processOf named, should the test have left them running.
    void TearDown() override;

    // The Unix path of a file under the prefix's C:.
    static std::string prefixPath(const std::string& underDriveC);

    void runXdotool(std::vector<std::string> args);
    // A left click in the middle of the face key in grid row, column, at scale 1.
    void pressKey(Window window, int row, int column);

    // Waits until the window's whole client area equals expected; "" or the last difference.
    std::string differenceWhenShown(Window window, const zifferon::reference::Picture& expected);
    // Waits until the clipboard's text is expected; the last text read.
    std::string clipboardWhenShown(const std::string& expected);

    // Runs the program probe with args to its end; its facts.
    Facts probe(const std::vector<std::string>& args);

    // The visible top-level window titled name, waited for; None (and a failure) without one.
    Window windowNamed(const std::string& name);
    // The process that owns a window (_NET_WM_PID), -1 without one.
    pid_t processOf(Window window);
    std::vector<pid_t> others;
    // Closes a window of a process the test did not start, with Alt+F4 as a person does; true once the
    // process has ended.
    bool closeOthers(Window window);
};

}  // namespace wine_test
