// What comes back to the program in a real X server when its timing is bad or its server is plain: a paste
// answer that came in time while the program had no CPU, an owner's late answer or refusal to an expired
// request and a repeated answer, dated CurrentTime, a prompt answer so dated, and the bell of a client
// without XKB. The tests' own selection owner answers when it is
// told to, and the window's pixels and the bells counted on the display show what the program did.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>

#include <memory>
#include <string>

#include "reference_face.h"
#include "x_client.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

const milliseconds DEADLINE(30000);

std::string line(const std::string& text) { return std::string(15 - text.size(), ' ') + text; }

class AnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
        session = std::make_unique<XSession>();
        x = std::make_unique<XClient>(session->display());
        ASSERT_TRUE(x->connected());
    }

    // Starts argv and waits until its window shows the blank face and has the keyboard.
    void startCalculator(const std::vector<std::string>& argv = {ZIFFERON}) {
        program = session->start(argv);
        window = x->windowOf(program.pid, DEADLINE);
        ASSERT_NE(window, None) << "no Zifferon window mapped";
        expectPicture(reference::face(), "the blank face");
        x->activate(window);
    }

    // An owner of CLIPBOARD that answers each request only when told to.
    void startHeldOwner() {
        owner = session->start({SELECTION_OWNER, "CLIPBOARD", "held"}, true);
        ASSERT_EQ(session->readLine(owner, DEADLINE), "ready");
    }

    void tellOwner(const std::string& command, int request, const std::string& text = "") {
        session->writeLine(owner, command + " " + std::to_string(request) + " " + text);
        ASSERT_EQ(session->readLine(owner, DEADLINE), "answered " + std::to_string(request));
    }

    // With the held owner and the calculator started: a first paste runs out of time (one bell), and a second
    // one is asked for.
    void expireAPasteAndAskAgain() {
        startHeldOwner();
        startCalculator();
        pasteAsked();
        ASSERT_TRUE(waitUntil([&] { return x->bells() == 1; }, DEADLINE)) << "the first paste did not run out";
        pasteAsked();
    }

    void pasteAsked() {
        key("ctrl+v");
        ASSERT_EQ(session->readLine(owner, DEADLINE), "asked UTF8_STRING");
    }

    // Waits until the window shows expected; on the deadline reports the last difference.
    void expectPicture(const reference::Picture& expected, const std::string& what) {
        std::string difference = "no capture";
        const bool shown = waitUntil(
            [&] {
                const Shot shot = x->capture(window);
                if (!shot.ok) return false;
                difference = reference::describeDifference(expected, shot.picture, 1, shot.precision);
                return difference.empty();
            },
            DEADLINE);
        // A window that could not be read once: say whether its program still runs.
        if (!shown && difference == "no capture" && program.pid > 0)
            difference += hasEnded(program.pid) ? " (the program has ended)" : " (the program runs)";
        EXPECT_EQ(difference, "") << "expected " << what;
    }
    void expectLine(const std::string& text) { expectPicture(reference::withLine(line(text)), "'" + text + "'"); }

    void key(const std::string& name) { ASSERT_TRUE(x->key(name)) << name; }
    void type(const std::string& keys) { ASSERT_TRUE(x->type(keys)) << keys; }

    std::unique_ptr<XSession> session;
    std::unique_ptr<XClient> x;
    Child program, owner;
    Window window = None;
};

// XKB_DISABLE keeps the program's Xlib from XKB: a refused key still rings one bell, not two. The bells
// are counted once the key after it shows, which the program sent after every bell of the first.
TEST_F(AnswerTest, ARefusedKeyRingsOneBellWithoutXkb) {
    startCalculator({"env", "XKB_DISABLE=1", ZIFFERON});
    type("O9");  // 9 is no octal digit
    type("7");
    expectLine("07");
    EXPECT_EQ(x->bells(), 1);
}

// The owner answers while the program is stopped, and the program goes on only after the paste's second
// is up: what the connection held when it looked was in time.
TEST_F(AnswerTest, AnAnswerThatCameWhileTheProgramWasStoppedPastes) {
    startHeldOwner();
    startCalculator();
    pasteAsked();
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    tellOwner("answer", 0, "42");
    const timespec stopped{1, 200'000'000};
    nanosleep(&stopped, nullptr);
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    expectLine("42");
    EXPECT_EQ(x->bells(), 0);
}

// The first paste runs out of time (one bell); the owner then answers it, dated CurrentTime, while the
// second waits. That text must not be the second paste's: the 5 typed after the late answer shows alone,
// and the second paste's own answer replaces it.
TEST_F(AnswerTest, ALateAnswerDoesNotCompleteTheNextPaste) {
    expireAPasteAndAskAgain();
    tellOwner("late", 0, "13");
    type("5");
    expectLine("5");
    tellOwner("answer", 1, "42");
    expectLine("42");
    EXPECT_EQ(x->bells(), 1);
}

// Careless owners date their answers CurrentTime; one that does so at once is answering the waiting paste.
TEST_F(AnswerTest, APromptAnswerDatedCurrentTimePastes) {
    startHeldOwner();
    startCalculator();
    pasteAsked();
    tellOwner("late", 0, "42");
    expectLine("42");
    EXPECT_EQ(x->bells(), 0);
}

// The first paste is answered (111, then 5 typed behind it: 1,115); the owner then repeats that answer, dated
// CurrentTime, while the second paste waits. The repeat changes nothing, and the second paste's own answer
// is pasted: 222, without a bell.
TEST_F(AnswerTest, ARepeatedAnswerChangesNothing) {
    startHeldOwner();
    startCalculator();
    pasteAsked();
    tellOwner("answer", 0, "111");
    expectLine("111");
    type("5");
    expectLine("1,115");
    pasteAsked();
    tellOwner("late", 0, "111");
    tellOwner("answer", 1, "222");
    expectLine("222");
    EXPECT_EQ(x->bells(), 0);
}

// The first paste runs out of time (one bell); the owner then refuses it, dated CurrentTime, while the
// second waits. That refusal is not the second paste's: it is not asked again as STRING, and its answer as
// UTF8_STRING, the only one this owner gives, is pasted.
TEST_F(AnswerTest, ALateRefusalDoesNotRefuseTheNextPaste) {
    expireAPasteAndAskAgain();
    tellOwner("refuse", 0);
    tellOwner("answer", 1, "222");
    expectLine("222");
    EXPECT_EQ(x->bells(), 1);
}

}  // namespace
}  // namespace zifferon::e2e
