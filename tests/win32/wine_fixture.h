// The fixture every Wine test starts from: it joins the shared Wine session (skipping without one), checks
// that the Windows programs the test runs are built, starts programs with their output in the test's own
// log and stops whatever is still running at the end, finds a program's window, closes it as a person does
// and runs a probe to read its "name value" facts. It checks nothing about the Windows program itself.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "wine_session.h"

namespace wine_test {

// The first start in a session also starts Wine's own services, which takes a few seconds, and a busy
// machine can take many times that; the waits only bound a program that never gets there.
constexpr milliseconds WINDOW_WAIT{60000};
constexpr milliseconds EXIT_WAIT{30000};

constexpr int FACE_WIDTH = 125, FACE_HEIGHT = 147;

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);

// What a probe printed, "name value" per line with Windows line ends, by name.
using Facts = std::map<std::string, std::string>;
Facts factsOf(const std::string& text);

class WineFixture : public ::testing::Test {
protected:
    std::unique_ptr<XSession> x;
    std::list<Program> started;  // a list, so references to its programs stay valid

    void SetUp() override;
    void TearDown() override;

    // The built Windows programs the test runs; SetUp fails the test when one is missing.
    virtual std::vector<std::string> neededPrograms() const { return {WINDOWS_PROGRAM}; }

    // LOG_DIR/<suite>.<test>.log, where the programs a test starts write their output.
    std::string logPath() const;
    Program& start(const std::vector<std::string>& argv);
    // The program's window, waited for; None (and a failure) without one.
    Window windowOf(Program& program);
    // Closes the window with Alt+F4 under openbox, pressed again while the program runs, and checks that
    // the process ended with exit code 0.
    void closeWithAltF4(Program& program, Window window);
    // Runs a probe to its end with its output in its own log beside the test's; its facts.
    Facts runProbe(const std::vector<std::string>& argv);
};

}  // namespace wine_test
