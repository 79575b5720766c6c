#include "x11/clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <array>
#include <chrono>

#include "shell.h"

namespace zifferon {

namespace {

enum AtomIndex { CLIPBOARD, TARGETS, UTF8_STRING, TEXT, TEXT_PLAIN, MULTIPLE, CLIPBOARD_MANAGER, SAVE_TARGETS,
                 HANDOVER_TARGETS, ATOM_COUNT };
const char* const ATOM_NAMES[ATOM_COUNT] = {"CLIPBOARD", "TARGETS", "UTF8_STRING", "TEXT", "text/plain",
                                            "MULTIPLE", "CLIPBOARD_MANAGER", "SAVE_TARGETS", "ZIFFERON_TARGETS"};

Display* display = nullptr;
Window owner = None;
std::array<Atom, ATOM_COUNT> atoms{};
std::array<char, MAX_COPY_LENGTH + 1> text{};
int textLength = 0;
bool owned = false;
Time ownedSince = CurrentTime;

// Answers one conversion request by writing the property and notifying the requestor; a refused request
// is answered with property None, as ICCCM asks.
void answerRequest(const XSelectionRequestEvent& request) {
    // Obsolete requestors name no property: the target's name serves as the property.
    const Atom property = request.property != None ? request.property : request.target;
    bool answered = false;
    if (owned && request.selection == atoms[CLIPBOARD] &&
        (request.time == CurrentTime || request.time >= ownedSince)) {
        const Atom target = request.target;
        if (target == atoms[TARGETS]) {
            const Atom offered[] = {atoms[TARGETS], atoms[UTF8_STRING], XA_STRING, atoms[TEXT], atoms[TEXT_PLAIN],
                                    atoms[SAVE_TARGETS]};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), static_cast<int>(std::size(offered)));
            answered = true;
        } else if (target == atoms[UTF8_STRING] || target == XA_STRING || target == atoms[TEXT] ||
                   target == atoms[TEXT_PLAIN]) {
            // The text is plain ASCII, so it is the same bytes in every encoding offered; TEXT is answered as
            // STRING, the encoding ICCCM names first.
            const Atom type = target == atoms[TEXT] ? XA_STRING : target;
            XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), textLength);
            answered = true;
        }
    }
    XEvent notify{};
    notify.xselection.type = SelectionNotify;
    notify.xselection.display = display;
    notify.xselection.requestor = request.requestor;
    notify.xselection.selection = request.selection;
    notify.xselection.target = request.target;
    notify.xselection.property = answered ? property : None;
    notify.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &notify);
}

}  // namespace

void initClipboard(Display* d, Window window) {
    display = d;
    owner = window;
    XInternAtoms(display, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atoms.data());
}

void ownClipboard(const char* copied, std::size_t length, Time time) {
    textLength = static_cast<int>(length < MAX_COPY_LENGTH ? length : MAX_COPY_LENGTH);
    text.fill('\0');
    for (int i = 0; i < textLength; ++i) text[static_cast<std::size_t>(i)] = copied[i];
    XSetSelectionOwner(display, atoms[CLIPBOARD], owner, time);
    // A copy that lost the race against a later owner leaves the clipboard to that owner.
    owned = XGetSelectionOwner(display, atoms[CLIPBOARD]) == owner;
    ownedSince = time;
}

bool handleClipboardEvent(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        answerRequest(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.selection == atoms[CLIPBOARD]) owned = false;
        return true;
    default:
        return false;
    }
}

void handOverClipboard() {
    if (!owned || XGetSelectionOwner(display, atoms[CLIPBOARD_MANAGER]) == None) return;
    const Atom saved[] = {atoms[UTF8_STRING], XA_STRING, atoms[TEXT], atoms[TEXT_PLAIN]};
    XChangeProperty(display, owner, atoms[HANDOVER_TARGETS], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(saved), static_cast<int>(std::size(saved)));
    XConvertSelection(display, atoms[CLIPBOARD_MANAGER], atoms[SAVE_TARGETS], atoms[HANDOVER_TARGETS], owner,
                      ownedSince);
    XFlush(display);

    // The manager asks for the text and then reports the save done with a SelectionNotify; a manager that
    // never reports is given up on after a second, and the text goes with the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionNotify && event.xselection.selection == atoms[CLIPBOARD_MANAGER]) return;
            handleClipboardEvent(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
}

}  // namespace zifferon
