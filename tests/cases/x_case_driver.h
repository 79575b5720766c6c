// The case driver for a window on an X server of the tests' own (the X11 window, and the Windows window under
// Wine): xdotool for keys and clicks, the tests' X connection for the picture and the bells, xclip for
// holding and reading the clipboard.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <vector>

#include "case_driver.h"
#include "x_client.h"

namespace zifferon::cases {

class XCaseDriver : public CaseDriver {
public:
    XCaseDriver(window_support::XClient& x, Window window, int scale = 1) : x_(x), window_(window), scale_(scale) {}
    ~XCaseDriver() override { releaseClipboard(); }

    int scale() const override { return scale_; }
    bool focus() override { return x_.activate(window_); }
    bool type(const std::string& characters) override { return x_.type(characters); }
    bool chord(Chord chord) override;
    bool click(int x, int y, int button) override { return x_.click(window_, x, y, button); }
    std::optional<Capture> capture() override;
    bool holdOnClipboard(const std::string& text) override;
    void releaseClipboard() override;
    std::vector<std::string> clipboardForms() const override { return {"UTF8_STRING", "STRING"}; }
    std::optional<std::string> clipboard(const std::string& form) override { return x_.clipboard(form); }
    int bells() override { return x_.bells(); }

private:
    window_support::XClient& x_;
    Window window_;
    int scale_;
    std::vector<pid_t> holders_;
};

}  // namespace zifferon::cases
