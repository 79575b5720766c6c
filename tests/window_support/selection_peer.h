// The tests' own side of the X clipboard, for the tests of a program that owns it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "process.h"
#include "x_selection.h"

namespace zifferon::window_support {

// What came back for one conversion.
struct Answer {
    bool notified = false;  // a SelectionNotify arrived
    Atom property = None;   // the one it named; None: refused
    Atom type = None;       // the property's, None when it was not there
    int format = 0;
    std::string bytes;        // format 8
    std::vector<long> items;  // format 32
};

struct OwnerChange {
    Window owner;
    Time since;  // the time the owner gave the server
};

// A client of the tests' own on a display, taking part in the clipboard as other programs do: it converts
// CLIPBOARD to any target and reads the answer, takes the clipboard, sends SelectionClear and close messages,
// and records the owner changes (XFixes) and a watched window's key presses with their server times. Every
// wait has a deadline.
class SelectionPeer {
public:
    explicit SelectionPeer(const std::string& name) : display(XOpenDisplay(name.c_str())) {
        if (!display) throw std::runtime_error("the test client cannot open " + name);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        int error, major = 5, minor = 0;
        if (!XFixesQueryExtension(display, &fixesEvent, &error) || !XFixesQueryVersion(display, &major, &minor)) {
            throw std::runtime_error("the X server has no XFixes");
        }
        clipboard = atom("CLIPBOARD");
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboard, XFixesSetSelectionOwnerNotifyMask);
        XSync(display, False);
    }
    ~SelectionPeer() { XCloseDisplay(display); }
    SelectionPeer(const SelectionPeer&) = delete;
    SelectionPeer& operator=(const SelectionPeer&) = delete;

    Atom atom(const char* name) { return name ? XInternAtom(display, name, False) : None; }
    std::string name(Atom a) { return atomName(display, a); }

    // From now on the program's key presses are seen here too, with the server's time.
    void watchKeys(Window program) {
        XSelectInput(display, program, KeyPressMask);
        XSync(display, False);
    }
    // The times of the presses seen so far, once every event sent before this call has arrived.
    std::vector<Time> keyTimes() {
        sync();
        return presses;
    }
    // The owner changes of CLIPBOARD seen so far, likewise.
    std::vector<OwnerChange> ownerChanges() {
        sync();
        return owners;
    }

    Window owner() { return XGetSelectionOwner(display, clipboard); }

    // Converts CLIPBOARD to target into property of our window and reads the answer.
    Answer convert(Atom target, Atom property, Time time = CurrentTime) {
        XConvertSelection(display, clipboard, target, property, window, time);
        XFlush(display);
        Answer answer;
        XEvent notify;
        answer.notified = waitFor(
            [&](const XEvent& event) {
                return event.type == SelectionNotify && event.xselection.requestor == window &&
                       event.xselection.target == target;
            },
            notify);
        if (!answer.notified) return answer;
        answer.property = notify.xselection.property;
        if (answer.property != None) read(answer.property, answer);
        return answer;
    }
    Answer convert(const char* target) { return convert(atom(target), atom("TESTS_ANSWER")); }

    // Reads (and deletes) property of our window.
    void read(Atom property, Answer& answer) {
        unsigned long count, after;
        unsigned char* data = nullptr;
        answer.type = None;
        answer.bytes.clear();
        answer.items.clear();
        if (XGetWindowProperty(display, window, property, 0, 4096, True, AnyPropertyType, &answer.type, &answer.format,
                               &count, &after, &data) == Success &&
            data) {
            if (answer.format == 8) answer.bytes.assign(reinterpret_cast<char*>(data), count);
            if (answer.format == 32) {
                const auto* items = reinterpret_cast<const long*>(data);
                answer.items.assign(items, items + count);
            }
        }
        if (data) XFree(data);
    }

    void setList(Atom property, Atom type, const std::vector<Atom>& list) {
        XChangeProperty(display, window, property, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    }

    // A SelectionClear for CLIPBOARD sent by this client, as any client can.
    void sendSelectionClear(Window program) {
        XEvent clear{};
        clear.xselectionclear.type = SelectionClear;
        clear.xselectionclear.window = program;
        clear.xselectionclear.selection = clipboard;
        clear.xselectionclear.time = CurrentTime;
        XSendEvent(display, program, False, NoEventMask, &clear);
        XFlush(display);
    }

    // Takes the clipboard from time on (the server refuses a time older than the present owner's).
    bool takeClipboard(Time time) {
        XSetSelectionOwner(display, clipboard, window, time);
        return owner() == window;
    }

    // The window manager's close: WM_DELETE_WINDOW through WM_PROTOCOLS.
    void close(Window program) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = program;
        message.xclient.message_type = atom("WM_PROTOCOLS");
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        message.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, program, False, NoEventMask, &message);
        XFlush(display);
    }

    Window window;

private:
    void record(const XEvent& event) {
        if (event.type == KeyPress) presses.push_back(event.xkey.time);
        if (event.type == fixesEvent + XFixesSelectionNotify) {
            const auto& change = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (change.selection == clipboard) owners.push_back({change.owner, change.selection_timestamp});
        }
    }
    void sync() {
        XSync(display, False);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            record(event);
        }
    }
    template <typename Match>
    bool waitFor(Match match, XEvent& found) {
        const auto end = Clock::now() + milliseconds(30000);  // an answer on a busy machine
        for (;;) {
            while (XPending(display)) {
                XNextEvent(display, &found);
                record(found);
                if (match(found)) return true;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left));
        }
    }

    Display* display;
    int fixesEvent = 0;
    Atom clipboard;
    std::vector<Time> presses;
    std::vector<OwnerChange> owners;
};

}  // namespace zifferon::window_support
