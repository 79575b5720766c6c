#include "wine_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace wine_test {

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so a log can be polled before it exists.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Facts factsOf(const std::string& text) {
    Facts facts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto space = line.find(' ');
        // Only the first space splits: "location.0 8 30 125 147" gives "location.0" the value "8
        // 30 125 147". Lines without a space are dropped, and a repeated name keeps its last
        // value.
        if (space != std::string::npos) facts[line.substr(0, space)] = line.substr(space + 1);
    }
    return facts;
}

void WineFixture::SetUp() {
    std::string why;
    // The session can be named for a run of its own (the skip test names one that does not exist).
    const char* session = std::getenv("ZIFFERON_WINE_SESSION");
    if (!joinSession(session ? session : SESSION_DIR, why)) GTEST_SKIP() << why;
    for (const std::string& program : neededPrograms()) {
        ASSERT_TRUE(fileExists(program)) << program
                                         << " is missing: build the windows preset first (tools/run-tests does)";
    }
    std::remove(logPath().c_str());
    x = std::make_unique<XSession>();
    ASSERT_TRUE(x->connected()) << "cannot open the session's display";
}

void WineFixture::TearDown() {
    for (Program& program : started) stopProgram(program);
}

std::string WineFixture::logPath() const {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        // Parameterized tests have slashes in their names, which would otherwise point into
        // folders.
        if (c == '/') c = '_';
    }
    return std::string(LOG_DIR) + "/" + name + ".log";
}

Program& WineFixture::start(const std::vector<std::string>& argv) {
    started.push_back(startProgram(argv, logPath()));
    return started.back();
}

Window WineFixture::windowOf(Program& program) {
    const Window window = program.pid > 0 ? x->windowOf(program.pid, WINDOW_WAIT) : None;
    EXPECT_NE(window, None) << "no window of PID " << program.pid << "; see " << logPath();
    return window;
}

void WineFixture::closeWithAltF4(Program& program, Window window) {
    ASSERT_TRUE(x->x().closeThroughWindowManager(program.pid, window, EXIT_WAIT))
        << "the program did not end after Alt+F4";
    EXPECT_EQ(waitForExit(program, EXIT_WAIT), std::optional<int>(0));
}

Facts WineFixture::runProbe(const std::vector<std::string>& argv) {
    const std::string log = logPath() + ".probe";
    std::remove(log.c_str());
    started.push_back(startProgram(argv, log));
    // A failed expectation does not return, so whatever the probe printed is still read.
    EXPECT_EQ(waitForExit(started.back(), WINDOW_WAIT), std::optional<int>(0))
        << "the probe did not end cleanly; see " << log;
    return factsOf(readFile(log));
}

}  // namespace wine_test
