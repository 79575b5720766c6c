// Orca, Debian's, started as a user starts it (never with --replace, which ends every Orca of the user), in
// a desktop session of the test's own with speech-dispatcher and espeak-ng. Orca refuses to start while
// another Orca of the same user runs, so this test runs alone (its CMake lock).
#include <gtest/gtest.h>

#include <string>

#include "atspi_session.h"
#include "x_client.h"

namespace zifferon::atspi {
namespace {

using window_support::XClient;

const milliseconds LAST_RESORT(60000);

// Orca, as a user starts it, says the window and its display when the calculator starts, then the display
// after keys clicked through AT-SPI and after keys typed (through XTEST); espeak-ng's sound reaches its file.
TEST(OrcaTest, SpeaksTheStartAndTheDisplay) {
    const std::string missing = window_support::missingPrograms({"dbus-daemon", "python3", "orca"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    auto session = std::make_unique<AtspiSession>();
    auto x = std::make_unique<XClient>(session->display());
    ASSERT_TRUE(session->startOrca()) << "Orca did not start; see " << session->folder() << "/orca.out";
    const pid_t pid = session->startZifferon();
    const Window window = x->windowOf(pid, LAST_RESORT);
    ASSERT_NE(window, 0u);
    const auto said = [&] {
        std::string all = " (said:";
        for (const std::string& line : session->spoken()) all += " '" + line + "'";
        return all + ")";
    };
    EXPECT_TRUE(session->waitForSpeech("Zifferon frame")) << said();
    EXPECT_TRUE(session->waitForSpeech("blank statusbar"));
    const long audio = session->audioBytes();

    const Finished pressed = session->client({"press", "7=7", "plus=", "8=8", "equals=15"});
    EXPECT_TRUE(pressed.exited && pressed.code == 0) << pressed.err;
    for (const char* text : {"7", "8", "15"}) EXPECT_TRUE(session->waitForSpeech(text)) << text << said();
    x->activate(window);
    ASSERT_TRUE(x->type("Hc0"));
    EXPECT_TRUE(session->waitForSpeech("hex C 0")) << said();
    EXPECT_TRUE(window_support::waitUntil([&] { return session->audioBytes() > audio; }, LAST_RESORT));
}

}  // namespace
}  // namespace zifferon::atspi
