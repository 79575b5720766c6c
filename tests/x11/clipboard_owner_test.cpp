// Zifferon as the owner of the X clipboard, in a real X server with openbox: xdotool types the copies, and
// the tests' own X client asks for the clipboard as other programs do (TARGETS, TIMESTAMP, MULTIPLE, the
// texts), watches the program's key presses and every change of the clipboard's owner (XFixes), and sends
// the SelectionClear and close messages. Two clipboard managers of the tests' take the copy at exit.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "selection_peer.h"
#include "x_selection.h"
#include "x_session.h"

namespace zifferon::e2e {
namespace {

using namespace window_support;

// A bound for waits that end on an event, only for when it never comes: long enough for a busy machine.
const milliseconds DEADLINE(30000);

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class ClipboardOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missingPrograms(); !missing.empty()) GTEST_SKIP() << missing;
        session = std::make_unique<XSession>();
    }

    // Starts the program, waits for its window and gives it the keyboard.
    void startCalculator() {
        program = session->start({ZIFFERON});
        std::string found;
        ASSERT_TRUE(waitUntil(
            [&] {
                found = firstLine(session->run({"xdotool", "search", "--onlyvisible", "--name", "^Zifferon$"}).out);
                return !found.empty();
            },
            DEADLINE))
            << "no Zifferon window mapped";
        window = std::stoul(found);
        ASSERT_EQ(session->run({"xdotool", "windowactivate", "--sync", found}, DEADLINE).code, 0);
        client = std::make_unique<SelectionPeer>(session->display());
        client->watchKeys(window);
    }

    void type(const std::string& keys) {
        const Finished typed = session->run({"xdotool", "type", "--delay", "15", "--", keys}, DEADLINE);
        ASSERT_EQ(typed.code, 0) << typed.err;
    }

    // Types keys, the last of them the copy key, and waits until the program serves text.
    void copy(const std::string& keys, const std::string& text) {
        type(keys);
        std::string last;
        waitUntil(
            [&] {
                last = client->convert("UTF8_STRING").bytes;
                return last == text;
            },
            DEADLINE);
        ASSERT_EQ(last, text) << "after " << keys;
    }

    // The time of the last press the program was sent.
    Time lastPress() {
        const std::vector<Time> times = client->keyTimes();
        return times.empty() ? CurrentTime : times.back();
    }

    std::unique_ptr<XSession> session;
    Child program;
    Window window = None;
    std::unique_ptr<SelectionPeer> client;
};

TEST_F(ClipboardOwnerTest, OwnsTheClipboardFromThePressThatCopied) {
    startCalculator();
    copy("12345p", "12,345");
    const Time press = lastPress();
    ASSERT_NE(press, static_cast<Time>(CurrentTime));
    const std::vector<OwnerChange> owners = client->ownerChanges();
    ASSERT_FALSE(owners.empty());
    EXPECT_EQ(owners.back().owner, window);
    EXPECT_EQ(owners.back().since, press) << "the server was told another time than the press's";
    const Answer stamp = client->convert("TIMESTAMP");
    ASSERT_NE(stamp.property, static_cast<Atom>(None)) << "TIMESTAMP refused";
    EXPECT_EQ(client->name(stamp.type), "INTEGER");
    EXPECT_EQ(stamp.format, 32);
    ASSERT_EQ(stamp.items.size(), 1u);
    EXPECT_EQ(static_cast<Time>(stamp.items[0]), press);
}

// A click on the display copies from the click's time, not from the key typed before it. The click's own time
// cannot be watched from outside (only the program may select its button presses), but it comes after the
// last key's, which the owner must not be given.
TEST_F(ClipboardOwnerTest, OwnsTheClipboardFromTheClickThatCopied) {
    startCalculator();
    type("12345");
    const Time key = lastPress();
    ASSERT_NE(key, static_cast<Time>(CurrentTime));
    ASSERT_EQ(
        session->run({"xdotool", "mousemove", "--window", std::to_string(window), "40", "9", "click", "1"}, DEADLINE)
            .code,
        0);
    std::vector<OwnerChange> owners;
    ASSERT_TRUE(waitUntil(
        [&] {
            owners = client->ownerChanges();
            return !owners.empty() && owners.back().owner == window;
        },
        DEADLINE))
        << "the click did not copy";
    EXPECT_NE(owners.back().since, key) << "owned from the last key's time";
    EXPECT_LT(static_cast<std::uint32_t>(owners.back().since - key), 0x80000000u) << "owned from before the key";
    EXPECT_EQ(client->convert("UTF8_STRING").bytes, "12,345");
}

// Conversions of CLIPBOARD, asked at a time relative to the press that copied.
struct ConversionCase {
    const char* name;
    const char* target;
    long after;                      // milliseconds after the copying press; CURRENT_TIME: CurrentTime
    const char* type;                // of the answer; nullptr: refused
    std::vector<std::string> atoms;  // an ATOM answer, in any order; else the answer is text
};
constexpr long CURRENT_TIME = -1000000;

TEST_F(ClipboardOwnerTest, AnswersEachTargetItOffersAndRefusesTheRest) {
    const std::vector<std::string> served = {"TARGETS",     "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
                                             "UTF8_STRING", "STRING",   "TEXT",      "text/plain"};
    const ConversionCase cases[] = {
        {"targets lists exactly what is served", "TARGETS", CURRENT_TIME, "ATOM", served},
        {"UTF8_STRING", "UTF8_STRING", CURRENT_TIME, "UTF8_STRING", {}},
        {"STRING", "STRING", CURRENT_TIME, "STRING", {}},
        {"TEXT is answered as STRING", "TEXT", CURRENT_TIME, "STRING", {}},
        {"text/plain", "text/plain", CURRENT_TIME, "text/plain", {}},
        {"save targets is a side effect without one", "SAVE_TARGETS", CURRENT_TIME, "NULL", {}},
        {"asked at the press's own time", "UTF8_STRING", 0, "UTF8_STRING", {}},
        {"asked after the press", "STRING", 5, "STRING", {}},
        {"asked before the clipboard was ours", "UTF8_STRING", -1, nullptr, {}},
        {"TARGETS asked before the clipboard was ours", "TARGETS", -1000, nullptr, {}},
        {"a picture is not offered", "image/png", CURRENT_TIME, nullptr, {}},
        {"nor PIXMAP", "PIXMAP", CURRENT_TIME, nullptr, {}},
    };
    startCalculator();
    copy("12345p", "12,345");
    const Time press = lastPress();
    for (const ConversionCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Time time =
            row.after == CURRENT_TIME ? CurrentTime : static_cast<Time>(static_cast<long>(press) + row.after);
        const Answer answer = client->convert(client->atom(row.target), client->atom("TESTS_ANSWER"), time);
        ASSERT_TRUE(answer.notified);
        if (!row.type) {
            EXPECT_EQ(answer.property, static_cast<Atom>(None));
            continue;
        }
        ASSERT_NE(answer.property, static_cast<Atom>(None)) << "refused";
        EXPECT_EQ(client->name(answer.type), row.type);
        if (std::string(row.type) == "ATOM") {
            std::vector<std::string> names;
            for (long item : answer.items) names.push_back(client->name(static_cast<Atom>(item)));
            std::vector<std::string> expected = row.atoms;
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(names, expected);
        } else if (std::string(row.type) == "NULL") {
            EXPECT_TRUE(answer.items.empty() && answer.bytes.empty());
        } else {
            EXPECT_EQ(answer.format, 8);
            EXPECT_EQ(answer.bytes, "12,345");
        }
    }
}

// One MULTIPLE request: its (target, property) pairs, and what each pair should bring back.
struct Pair {
    const char* target;    // nullptr: None
    const char* property;  // nullptr: None
    const char* answered;  // the pair's target in the answer ("None": not converted)
    const char* type;      // the type of the pair's property; nullptr: not written
};
struct MultipleCase {
    const char* name;
    bool listWritten;  // false: the request names a property that is not there
    bool noProperty;   // the request names property None
    bool refused;      // the whole MULTIPLE is answered with None
    std::vector<Pair> pairs;
};

TEST_F(ClipboardOwnerTest, AnswersMultiplePairByPair) {
    // clang-format off
    const MultipleCase cases[] = {
        {"every pair converted", true, false, false,
         {{"UTF8_STRING", "TESTS_P0", "UTF8_STRING", "UTF8_STRING"},
          {"STRING", "TESTS_P1", "STRING", "STRING"},
          {"TEXT", "TESTS_P2", "TEXT", "STRING"},
          {"text/plain", "TESTS_P3", "text/plain", "text/plain"},
          {"TIMESTAMP", "TESTS_P4", "TIMESTAMP", "INTEGER"},
          {"TARGETS", "TESTS_P5", "TARGETS", "ATOM"}}},
        {"an unconvertible pair is marked None", true, false, false,
         {{"UTF8_STRING", "TESTS_P0", "UTF8_STRING", "UTF8_STRING"},
          {"image/png", "TESTS_P1", "None", nullptr},
          {"STRING", "TESTS_P2", "STRING", "STRING"}}},
        {"a pair without a property is marked None", true, false, false,
         {{"STRING", nullptr, "None", nullptr}, {"UTF8_STRING", "TESTS_P1", "UTF8_STRING", "UTF8_STRING"}}},
        {"a MULTIPLE inside is marked None", true, false, false,
         {{"MULTIPLE", "TESTS_P0", "None", nullptr}, {"STRING", "TESTS_P1", "STRING", "STRING"}}},
        {"missing list property", false, false, true, {{"UTF8_STRING", "TESTS_P0", "", nullptr}}},
        {"None property", true, true, true, {{"UTF8_STRING", "TESTS_P0", "", nullptr}}},
    };
    // clang-format on
    startCalculator();
    copy("12345p", "12,345");
    const Atom list = client->atom("TESTS_PAIRS");
    for (const MultipleCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<Atom> pairs;
        for (const Pair& pair : row.pairs) {
            pairs.push_back(client->atom(pair.target));
            pairs.push_back(client->atom(pair.property));
        }
        if (row.listWritten) client->setList(list, client->atom("ATOM_PAIR"), pairs);
        const Answer answer = client->convert(client->atom("MULTIPLE"), row.noProperty ? None : list);
        ASSERT_TRUE(answer.notified);
        if (row.refused) {
            EXPECT_EQ(answer.property, static_cast<Atom>(None));
            Answer left;
            client->read(list, left);  // clean up a list the owner did not take
        } else {
            ASSERT_EQ(answer.property, list) << "refused";
            EXPECT_EQ(client->name(answer.type), "ATOM_PAIR");
            ASSERT_EQ(answer.items.size(), pairs.size());
            for (std::size_t i = 0; i < row.pairs.size(); ++i) {
                const Pair& pair = row.pairs[i];
                SCOPED_TRACE(pair.target ? pair.target : "None");
                EXPECT_EQ(client->name(static_cast<Atom>(answer.items[2 * i])), pair.answered);
                EXPECT_EQ(static_cast<Atom>(answer.items[2 * i + 1]), client->atom(pair.property));
                if (!pair.property) continue;
                Answer value;
                client->read(client->atom(pair.property), value);
                EXPECT_EQ(client->name(value.type), pair.type ? pair.type : "None");
                if (value.format == 8) {
                    EXPECT_EQ(value.bytes, "12,345");
                }
            }
        }
        for (const Pair& pair : row.pairs) {
            Answer left;
            if (pair.property) client->read(client->atom(pair.property), left);
        }
    }
}

TEST_F(ClipboardOwnerTest, SyntheticSelectionClearChangesNothing) {
    startCalculator();
    copy("12345p", "12,345");
    client->sendSelectionClear(window);
    // Sent after the clear by the same client, so the program reads the clear first.
    const Answer answer = client->convert("UTF8_STRING");
    EXPECT_EQ(answer.bytes, "12,345");
    EXPECT_EQ(client->owner(), window);
}

TEST_F(ClipboardOwnerTest, SelectionClearReadAfterTakingTheClipboardBackChangesNothing) {
    startCalculator();
    copy("12345p", "12,345");
    // Stopped, the program reads nothing: the copy of a new text is queued first, then the server's
    // SelectionClear for our taking the clipboard at a time just before that copy's press.
    ASSERT_EQ(kill(program.pid, SIGSTOP), 0);
    type("9p");
    const Time press = lastPress();
    const bool taken = client->takeClipboard(press - 1);
    ASSERT_EQ(kill(program.pid, SIGCONT), 0);
    ASSERT_TRUE(taken);
    // The copy's press is later than ours, so the program owns the clipboard again, and the SelectionClear
    // it then reads is out of date.
    ASSERT_TRUE(waitUntil([&] { return client->owner() == window; }, DEADLINE));
    std::string served;
    waitUntil(
        [&] {
            served = client->convert("UTF8_STRING").bytes;
            return served == "123,459";
        },
        DEADLINE);
    EXPECT_EQ(served, "123,459");
}

TEST_F(ClipboardOwnerTest, CopyingTheSameTextAfterLosingTheClipboardTakesItBack) {
    startCalculator();
    copy("12345p", "12,345");
    ASSERT_TRUE(client->takeClipboard(lastPress() + 1));
    copy("p", "12,345");
    EXPECT_EQ(client->owner(), window);
}

TEST_F(ClipboardOwnerTest, FloodOfCopiesAsksTheServerOnlyWhenTheTextChanges) {
    startCalculator();
    copy("12345p", "12,345");
    copy(std::string(40, 'p') + "9p", "123,459");
    std::size_t ours = 0;
    for (const OwnerChange& change : client->ownerChanges()) ours += change.owner == window;
    EXPECT_EQ(ours, 2u) << "one owner change per copy of a new text";
}

TEST_F(ClipboardOwnerTest, ClipboardManagerSavingThroughMultipleKeepsTheCopy) {
    Child manager = session->start({MULTIPLE_CLIPBOARD_MANAGER}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    copy("12345p", "12,345");
    client->close(window);
    EXPECT_EQ(session->readLine(manager, DEADLINE), "targets UTF8_STRING STRING TEXT text/plain");
    EXPECT_EQ(session->readLine(manager, DEADLINE),
              "saved UTF8_STRING=UTF8_STRING:12,345 STRING=STRING:12,345 TEXT=STRING:12,345 "
              "text/plain=text/plain:12,345");
    EXPECT_EQ(session->readLine(manager, DEADLINE), "owner");
    const Finished closed = session->wait(program, DEADLINE);
    EXPECT_TRUE(closed.exited);
    EXPECT_EQ(closed.code, 0);
    for (const char* target : {"UTF8_STRING", "STRING", "TEXT"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(client->convert(target).bytes, "12,345");
    }
    session->stop(manager);
}

TEST_F(ClipboardOwnerTest, FloodingClipboardManagerCannotHoldTheExit) {
    Child manager = session->start({MULTIPLE_CLIPBOARD_MANAGER, "flood"}, true);
    ASSERT_EQ(session->readLine(manager, DEADLINE), "ready");
    startCalculator();
    copy("12345p", "12,345");
    const auto closedAt = Clock::now();
    client->close(window);
    EXPECT_EQ(session->readLine(manager, DEADLINE), "flooding");
    const auto floodAt = std::chrono::duration_cast<milliseconds>(Clock::now() - closedAt);
    const Finished closed = session->wait(program, DEADLINE);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - closedAt);
    session->stop(manager);
    // The manager floods for ever: a close it could hold would never end, and be killed at the deadline.
    // How soon it gives up (a second) is a timing goal that a busy machine's test cannot hold.
    EXPECT_TRUE(closed.exited) << "killed at the test's deadline, " << took.count() << " ms after the close ("
                               << "flooding after " << floodAt.count() << " ms)";
    EXPECT_EQ(closed.code, 0);
}

}  // namespace
}  // namespace zifferon::e2e
