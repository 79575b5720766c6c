#include "page_case_driver.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "process.h"

namespace zifferon::cases {

using namespace window_support;

namespace {

// A browser's start and a screenshot on a loaded machine take seconds; this bounds only a driver that hangs.
constexpr milliseconds ANSWER_WAIT{120000};

// These strings go out as the "name" of a chord command, so they must match what the script
// expects. The empty string is only for a value outside the enumeration.
const char* chordName(Chord chord) {
    switch (chord) {
    case Chord::BackSpace: return "BackSpace";
    case Chord::Return: return "Return";
    case Chord::Escape: return "Escape";
    case Chord::CtrlV: return "CtrlV";
    case Chord::ShiftInsert: return "ShiftInsert";
    case Chord::CtrlC: return "CtrlC";
    case Chord::CtrlInsert: return "CtrlInsert";
    }
    return "";
}

// Takes only 0-9 and lower-case a-f: 'c' gives 99 - 97 + 10 = 12, while an upper-case letter would
// give a negative number.
int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

PageCaseDriver::PageCaseDriver(const std::string& script, const std::string& nodePath, const std::string& folder,
                               const std::string& ratio) {
    Streams streams;
    streams.in = NEW_PIPE;
    streams.out = NEW_PIPE;
    Environment environment;
    environment.set = {"NODE_PATH=" + nodePath};
    try {
        const Piped node = spawnPiped({"node", script, folder, ratio}, environment, streams);
        pid_ = node.pid;
        in_ = node.in;
        out_ = node.out;
    } catch (const std::exception& error) {
        failure_ = error.what();
        return;
    }
    // The first line comes once the browser runs and the page's origin may use the clipboard.
    const std::optional<nlohmann::json> ready = answer("its start");
    if (ready && ready->contains("skip")) {
        skip_ = ready->value("skip", std::string());
        return;
    }
    started_ = ready && ready->value("ok", false);
    if (!started_ && failure_.empty()) failure_ = "the page driver did not start";
}

PageCaseDriver::~PageCaseDriver() {
    // Quit is sent and the input closed before the wait, so the child has both a command and an
    // end of input to stop on. Its output stays open until it has ended or been terminated, since
    // writing to a closed pipe could break its shutdown.
    if (in_ >= 0) writeAll(in_, "{\"do\":\"quit\"}\n");
    closeFd(in_);
    if (pid_ > 0 && !waitForExit(pid_, milliseconds(20000))) terminate(pid_);
    closeFd(out_);
}

std::optional<nlohmann::json> PageCaseDriver::answer(const std::string& what) {
    const auto end = Clock::now() + ANSWER_WAIT;
    std::size_t newline;
    while ((newline = pending_.find('\n')) == std::string::npos) {
        pollfd readable{out_, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(millisecondsLeft(end)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            failure_ = "no answer from the page driver to " + what;
            return std::nullopt;
        }
        char block[65536];
        const ssize_t got = read(out_, block, sizeof block);
        if (got <= 0) {
            failure_ = "the page driver ended";
            return std::nullopt;
        }
        pending_.append(block, static_cast<std::size_t>(got));
    }
    nlohmann::json line = nlohmann::json::parse(pending_.substr(0, newline), nullptr, false);
    pending_.erase(0, newline + 1);
    if (line.is_discarded()) {
        failure_ = "the page driver wrote no JSON for " + what;
        return std::nullopt;
    }
    return line;
}

std::optional<nlohmann::json> PageCaseDriver::ask(const nlohmann::json& command) {
    if (in_ < 0 || !writeAll(in_, command.dump() + "\n")) {
        failure_ = "the page driver is gone";
        return std::nullopt;
    }
    std::optional<nlohmann::json> line = answer(command.dump());
    if (line && !line->value("ok", false)) {
        failure_ = "the page driver could not " + command.dump() + ": " + line->value("error", std::string());
        return std::nullopt;
    }
    return line;
}

bool PageCaseDriver::open() {
    const std::optional<nlohmann::json> answer = ask({{"do", "open"}});
    if (!answer) return false;
    // A missing scale becomes 0 and makes open fail.
    scale_ = answer->value("scale", 0);
    return scale_ > 0;
}

bool PageCaseDriver::focus() { return ask({{"do", "focus"}}).has_value(); }

bool PageCaseDriver::type(const std::string& characters) {
    return ask({{"do", "type"}, {"text", characters}}).has_value();
}

bool PageCaseDriver::chord(Chord chord) { return ask({{"do", "chord"}, {"name", chordName(chord)}}).has_value(); }

bool PageCaseDriver::click(int x, int y, int button) {
    return ask({{"do", "click"}, {"x", x}, {"y", y}, {"button", button}}).has_value();
}

// At scale 2 this asks for 250 x 294 pixels, which come back as one string of six hex digits a
// pixel, row after row.
std::optional<Capture> PageCaseDriver::capture() {
    const std::optional<nlohmann::json> answer =
        ask({{"do", "capture"}, {"width", reference::WIDTH * scale_}, {"height", reference::HEIGHT * scale_}});
    if (!answer) return std::nullopt;
    Capture shot;
    shot.picture.width = answer->value("width", 0);
    shot.picture.height = answer->value("height", 0);
    const std::string hex = answer->value("pixels", std::string());
    const std::size_t count = static_cast<std::size_t>(shot.picture.width * shot.picture.height);
    // This check keeps the indexing below within the string: 250 x 294 pixels need exactly 441000
    // digits.
    if (hex.size() != 6 * count) return std::nullopt;
    shot.picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = 0;
        // Each digit pushes the earlier ones up four bits, so "00FF00" becomes 0x00FF00, the form
        // Picture holds.
        for (std::size_t d = 0; d < 6; ++d) pixel = pixel << 4 | static_cast<std::uint32_t>(hexDigit(hex[6 * i + d]));
        shot.picture.pixels[i] = pixel;
    }
    return shot;
}

bool PageCaseDriver::holdOnClipboard(const std::string& text) {
    const std::optional<nlohmann::json> answer = ask({{"do", "hold"}, {"text", text}});
    return answer && answer->value("held", false);
}

std::optional<std::string> PageCaseDriver::clipboard(const std::string& form) {
    const std::optional<nlohmann::json> answer = ask({{"do", "clipboard"}, {"form", form}});
    // A "text" that is not a string, such as null, gives no value, which keeps it apart from an
    // empty string.
    if (!answer || !(*answer)["text"].is_string()) return std::nullopt;
    return (*answer)["text"].get<std::string>();
}

int PageCaseDriver::bells() {
    const std::optional<nlohmann::json> answer = ask({{"do", "bells"}});
    // -1 stands both for a failed exchange and for an answer without a count, so it cannot be
    // mistaken for zero bells.
    return answer ? answer->value("bells", -1) : -1;
}

}  // namespace zifferon::cases
