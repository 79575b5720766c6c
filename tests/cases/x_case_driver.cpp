#include "x_case_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include "process.h"

namespace zifferon::cases {

using namespace window_support;

bool XCaseDriver::chord(Chord chord) {
    switch (chord) {
    case Chord::BackSpace: return x_.key("BackSpace");
    case Chord::Return: return x_.key("Return");
    case Chord::Escape: return x_.key("Escape");
    case Chord::CtrlV: return x_.key("ctrl+v");
    case Chord::ShiftInsert: return x_.key("shift+Insert");
    case Chord::CtrlC: return x_.key("ctrl+c");
    case Chord::CtrlInsert: return x_.key("ctrl+Insert");
    }
    return false;
}

std::optional<Capture> XCaseDriver::capture() {
    Shot shot = x_.capture(window_);
    if (!shot.ok) return std::nullopt;
    return Capture{std::move(shot.picture), shot.precision};
}

bool XCaseDriver::holdOnClipboard(const std::string& text) {
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    Environment environment;
    environment.set = {"DISPLAY=" + std::string(DisplayString(x_.raw()))};
    holders_.push_back(
        spawn({"xclip", "-quiet", "-selection", "clipboard", "-i"}, environment, onPipes(in[0], -1, -1)));
    close(in[0]);
    if (write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        // xclip has gone; the wait below says so
    }
    close(in[1]);
    return waitUntil([&] { return x_.clipboard() == std::optional<std::string>(text); }, milliseconds(30000));
}

void XCaseDriver::releaseClipboard() {
    for (pid_t holder : holders_) terminate(holder);
    holders_.clear();
}

}  // namespace zifferon::cases
