// The case driver for the browser page: page_driver.js under node, which starts the system's browser
// (Chromium or Firefox, as ZIFFERON_BROWSER says) at one device pixel ratio with the page's folder on a server
// of its own, spoken to over pipes with one JSON command a line and one JSON answer a line. Keys and clicks
// are the browser's input events, the picture is a screenshot in device pixels, the clipboard is the
// browser's own and the bells the page's count.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "case_driver.h"

namespace zifferon::cases {

class PageCaseDriver : public CaseDriver {
public:
    // node runs script with the node modules of nodePath, serving folder to Chromium at ratio.
    PageCaseDriver(const std::string& script, const std::string& nodePath, const std::string& folder,
                   const std::string& ratio);
    ~PageCaseDriver() override;
    PageCaseDriver(const PageCaseDriver&) = delete;
    PageCaseDriver& operator=(const PageCaseDriver&) = delete;

    // Whether node and the browser came up; else why not, and whether that is a missing browser.
    bool started() const { return started_; }
    const std::string& failure() const { return failure_; }
    const std::string& skipReason() const { return skip_; }
    // Loads the page afresh, a calculator as at start; false when it did not show its face.
    bool open();

    int scale() const override { return scale_; }
    bool focus() override;
    bool type(const std::string& characters) override;
    bool chord(Chord chord) override;
    bool click(int x, int y, int button) override;
    std::optional<Capture> capture() override;
    bool holdOnClipboard(const std::string& text) override;
    void releaseClipboard() override {}  // the browser's clipboard has no owner to let go
    std::vector<std::string> clipboardForms() const override { return {"text/plain"}; }
    std::optional<std::string> clipboard(const std::string& form) override;
    int bells() override;

private:
    // Sends command and waits for its answer; nothing when node did not answer or answered a failure.
    std::optional<nlohmann::json> ask(const nlohmann::json& command);
    // The next line node writes, as JSON; nothing when none came (failure_ says why).
    std::optional<nlohmann::json> answer(const std::string& what);

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string pending_;  // what node wrote after the last answer read
    bool started_ = false;
    std::string failure_;
    std::string skip_;
    int scale_ = 1;
};

}  // namespace zifferon::cases
