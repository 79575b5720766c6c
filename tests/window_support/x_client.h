// The tests' own connection to a display, looking at a window from outside as a person's tools would: finds
// a window by its process, reads its properties and pixels, counts the bells rung and the drawing requests
// that reach a window and where they draw, reads the clipboard under a target with xclip, and drives the window with
// xdotool, closing it through the window manager. It decides nothing about what is right.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "process.h"
#include "reference_face.h"

namespace zifferon::window_support {

// A window's pixels as 0x00RRGGBB, each channel's bits moved to the top of its byte; precision keeps the
// bits the screen really has (0xFFFFFF at 24 bits, 0xF8FCF8 at 16).
struct Shot {
    bool ok = false;
    reference::Picture picture{0, 0, {}};
    std::uint32_t precision = 0xFFFFFF;
};

class XClient {
public:
    // The display named, or DISPLAY's when name is empty.
    explicit XClient(const std::string& name = "");
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    Display* raw() const { return display_; }

    // The viewable window whose _NET_WM_PID is pid, waited for up to the deadline; None if none.
    Window windowOf(pid_t pid, milliseconds deadline);
    bool exists(Window window);
    std::string textProperty(Window window, const char* name);
    std::vector<std::string> atomListProperty(Window window, const char* name);
    std::vector<unsigned long> cardinalProperty(Window window, const char* name);
    void size(Window window, int& width, int& height);
    Shot capture(Window window);

    // Bells rung on the display since this connection was made (XkbBellNotify).
    int bells();
    // Counts the drawing requests that reach window from now on (DAMAGE raw rectangles); false without DAMAGE.
    bool watchPaints(Window window);
    long paints();
    // The rectangle each of those requests drew, in window pixels, in the order they came.
    struct Area {
        int x, y, width, height;
        bool operator==(const Area&) const = default;
    };
    std::vector<Area> paintAreas();
    friend std::ostream& operator<<(std::ostream& out, const Area& area) {
        return out << area.width << " x " << area.height << " at (" << area.x << "," << area.y << ")";
    }

    // Runs a tool with this display; its outcome.
    Finished tool(const std::vector<std::string>& argv, const std::string& input = "");
    // Activates window through the window manager and waits until it has the keyboard focus: a program that
    // takes the focus itself (Wine does, on the manager's WM_TAKE_FOCUS) has it only some time after the
    // manager says the window is active, and keys typed before that go elsewhere. False when it never comes.
    bool activate(Window window);
    // Whether the keyboard focus is window or inside it.
    bool hasFocus(Window window);
    bool type(const std::string& characters);
    bool key(const std::string& name);
    // A press of button at window position (x, y).
    bool click(Window window, int x, int y, int button);
    // The clipboard's text as target (STRING, UTF8_STRING), or nothing when no program offers it.
    std::optional<std::string> clipboard(const std::string& target = "UTF8_STRING");
    // Closes pid's window as a person does under openbox: Alt+F4, pressed again every second while pid
    // runs, since openbox may not have taken the window's keys yet right after mapping it. True once pid
    // has ended (it is left for the caller to reap).
    bool closeThroughWindowManager(pid_t pid, Window window, milliseconds deadline);

private:
    void drain();
    Atom atom(const char* name);
    Window findByPid(Window under, unsigned long pid, Atom pidAtom);
    Display* display_ = nullptr;
    std::string name_;
    int xkbEventBase_ = -1, damageEventBase_ = -1;
    int bells_ = 0;
    long paints_ = 0;
    std::vector<Area> areas_;
};

}  // namespace zifferon::window_support
