// Orca, Debian's, started as a user starts it (never with --replace, which ends every Orca of the user), in
// a desktop session of the test's own with speech-dispatcher and espeak-ng. Orca refuses to start while
// another Orca of the same user runs, so these tests run one at a time (their CMake lock) and are skipped
// while the user runs an Orca of their own. What Orca says is read from its debug log.
#include <gtest/gtest.h>

#include <string>

#include "atspi_session.h"
#include "x_client.h"

namespace zifferon::atspi {
namespace {

using window_support::XClient;

const milliseconds LAST_RESORT(60000);

class OrcaTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = window_support::missingPrograms({"dbus-daemon", "python3", "orca"});
        if (!missing.empty()) GTEST_SKIP() << missing;
        if (const pid_t other = AtspiSession::otherOrca(); other > 0) {
            GTEST_SKIP() << "another Orca of this user runs (pid " << other << "), and Orca allows one a user";
        }
        session = std::make_unique<AtspiSession>();
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(session->startOrca()) << "Orca did not start" << said();
        pid = session->startZifferon();
        window = x->windowOf(pid, LAST_RESORT);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(session->waitForSpeech("Zifferon frame")) << said();
        ASSERT_TRUE(session->waitForSpeech("blank statusbar")) << said();
        ASSERT_TRUE(x->activate(window));
    }
    // Everything Orca said, for a failure's message.
    std::string said() const {
        std::string all = " (said:";
        if (session) {
            for (const std::string& line : session->spoken()) all += " '" + line + "'";
        }
        return all + ")";
    }
    void type(const std::string& keys) { ASSERT_TRUE(x->type(keys)) << keys; }
    void key(const std::string& name) { ASSERT_TRUE(x->key(name)) << name; }
    void expectSpeech(const std::string& text) { EXPECT_TRUE(session->waitForSpeech(text)) << text << said(); }

    std::unique_ptr<AtspiSession> session;
    std::unique_ptr<XClient> x;
    pid_t pid = -1;
    Window window = None;
};

// Orca says the window and its display when the calculator starts, then the display after keys clicked
// through AT-SPI and after keys typed (through XTEST); espeak-ng's sound reaches its file.
TEST_F(OrcaTest, SpeaksTheStartAndTheDisplay) {
    const long audio = session->audioBytes();
    const Finished pressed = session->client({"press", "7=7", "plus=", "8=8", "equals=15"});
    EXPECT_TRUE(pressed.exited && pressed.code == 0) << pressed.err;
    for (const char* text : {"7", "plus", "8", "15"}) expectSpeech(text);
    type("Hc0");
    expectSpeech("hex C 0");
    EXPECT_TRUE(window_support::waitUntil([&] { return session->audioBytes() > audio; }, LAST_RESORT));
}

// Orca hears every key typed in the window, so its own commands work there: with Num Lock off, keypad
// Enter is Where Am I (the display and what is pending) and is not typed as =, and keypad 8 reads the
// window's top line in flat review (the display and the key beside it) and is not typed as 8. Keys Orca
// does not use still reach the calculator.
TEST_F(OrcaTest, HearsTheKeysAndKeepsItsOwnCommands) {
    type("7+1");
    expectSpeech("1");
    EXPECT_GE(session->orcaLogCount("KEYBOARD_EVENT:"), 6);  // 7 + 1: each pressed and released
    key("KP_Enter");
    expectSpeech("1 statusbar");
    expectSpeech("pending plus");
    key("KP_Up");
    expectSpeech("1 clear all");
    type("2=");
    expectSpeech("19");  // 7 + 12 =: neither keypad key was typed
}

// A key that leaves the display as it is still says it: = after 0 + 5 says 5 again.
TEST_F(OrcaTest, EqualsSaysTheResultEvenWhenItIsShown) {
    type("0+5");
    EXPECT_TRUE(session->waitForSpeech("5", LAST_RESORT, true)) << said();
    type("=");
    EXPECT_TRUE(session->waitForSpeech("5", LAST_RESORT, true)) << said();
}

// A programmer's task, every key answered: hexadecimal, AND, =, store, recall, copy, a division by zero and
// a key that is refused. The transcript is what Orca said, its echo of each key among it.
TEST_F(OrcaTest, AnswersEveryKeyOfATask) {
    type("Hff");
    expectSpeech("hex F F");
    type("&");
    expectSpeech("and");
    type("0f=");
    expectSpeech("hex F");
    type("t");
    expectSpeech("stored");
    key("Escape");
    expectSpeech("blank");
    type("r");
    expectSpeech("hex F");
    type("P");
    expectSpeech("copied F");
    type("D1/0=");
    expectSpeech("error");
    type("O9");
    expectSpeech("refused");
    std::string transcript;
    for (const std::string& line : session->spoken()) transcript += "'" + line + "' ";
    std::printf("Orca said: %s\n", transcript.c_str());
}

}  // namespace
}  // namespace zifferon::atspi
