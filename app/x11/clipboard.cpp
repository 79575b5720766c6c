#include "clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "shell.h"

namespace zifferon {

namespace {

// clang-format off
enum AtomIndex { CLIPBOARD, TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, UTF8_STRING, TEXT, TEXT_PLAIN, ATOM_PAIR,
                 NULL_TYPE, CLIPBOARD_MANAGER, HANDOVER_TARGETS, TIME_PROBE, ATOM_COUNT };
const char* const ATOM_NAMES[ATOM_COUNT] = {"CLIPBOARD", "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
                                            "UTF8_STRING", "TEXT", "text/plain", "ATOM_PAIR", "NULL",
                                            "CLIPBOARD_MANAGER", "ZIFFERON_TARGETS", "ZIFFERON_TIME"};
// clang-format on

// A MULTIPLE naming more pairs than this is refused whole; the program serves eight targets.
constexpr long MAX_PAIRS = 64;

Display* display = nullptr;
Window owner = None;
std::array<Atom, ATOM_COUNT> atoms{};
std::array<char, MAX_COPY_LENGTH + 1> text{};
int textLength = 0;
// Every copy owns both selections with the same text and targets: CLIPBOARD for Ctrl+V and PRIMARY for a
// middle click, in a terminal too. Each is lost on its own when another program takes it.
struct Selection {
    Atom name = None;
    bool owned = false;
    Time ownedSince = CurrentTime;
};
std::array<Selection, 2> selections{};
Selection& clipboard = selections[0];

Selection* selectionNamed(Atom name) {
    for (Selection& selection : selections) {
        if (selection.name == name) return &selection;
    }
    return nullptr;
}

// Server time is 32 bits of milliseconds that wrap about every 49.7 days; a time is at or after another
// when it lies in the half of the circle that follows it.
bool atOrAfter(Time time, Time reference) { return static_cast<std::uint32_t>(time - reference) < 0x80000000u; }

// A timestamp from the server itself: the time of an empty append to a property of our own.
Time serverTime() {
    XChangeProperty(display, owner, atoms[TIME_PROBE], XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XIfEvent(
        display, &event,
        [](Display*, XEvent* e, XPointer) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == owner && e->xproperty.atom == atoms[TIME_PROBE];
        },
        nullptr);
    return event.xproperty.time;
}

void setProperty(Window requestor, Atom property, Atom type, int format, const void* data, int count) {
    XChangeProperty(display, requestor, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), count);
}

// Writes target's conversion into property of requestor; false for a target not served. MULTIPLE is not
// served inside a MULTIPLE.
bool convert(Window requestor, Atom target, Atom property, Time ownedSince) {
    if (property == None) return false;
    if (target == atoms[TARGETS]) {
        // Exactly the targets convert serves, MULTIPLE included.
        const Atom offered[] = {atoms[TARGETS],     atoms[MULTIPLE], atoms[TIMESTAMP], atoms[SAVE_TARGETS],
                                atoms[UTF8_STRING], XA_STRING,       atoms[TEXT],      atoms[TEXT_PLAIN]};
        setProperty(requestor, property, XA_ATOM, 32, offered, static_cast<int>(std::size(offered)));
        return true;
    }
    if (target == atoms[TIMESTAMP]) {
        const long since = static_cast<long>(ownedSince);
        setProperty(requestor, property, XA_INTEGER, 32, &since, 1);
        return true;
    }
    if (target == atoms[SAVE_TARGETS]) {
        // A side-effect target without a side effect here: listing it tells a clipboard manager that the
        // program hands the text over when it ends, and converting it yields an empty property of type NULL.
        setProperty(requestor, property, atoms[NULL_TYPE], 32, nullptr, 0);
        return true;
    }
    if (target == atoms[UTF8_STRING] || target == XA_STRING || target == atoms[TEXT] || target == atoms[TEXT_PLAIN]) {
        // The text is plain ASCII, so it is the same bytes in every encoding offered; TEXT is answered as
        // STRING, the encoding ICCCM names first.
        const Atom type = target == atoms[TEXT] ? XA_STRING : target;
        setProperty(requestor, property, type, 8, text.data(), textLength);
        return true;
    }
    return false;
}

// MULTIPLE: property on the requestor holds (target, property) pairs; each is converted, and a pair that
// cannot be is marked by None in place of its target. Without a readable list the request is refused; a
// list of any 32-bit type is read, since requestors differ on ATOM_PAIR and ATOM.
bool convertMultiple(Window requestor, Atom property, Time ownedSince) {
    if (property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, requestor, property, 0, 2 * MAX_PAIRS, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
    std::array<Atom, 2 * MAX_PAIRS> pairs{};
    const bool readable = status == Success && type != None && format == 32 && count % 2 == 0 && after == 0;
    if (readable) std::copy_n(reinterpret_cast<const unsigned long*>(data), count, pairs.begin());
    if (data) XFree(data);
    if (!readable) return false;
    for (unsigned long i = 0; i < count; i += 2) {
        if (!convert(requestor, pairs[i], pairs[i + 1], ownedSince)) pairs[i] = None;
    }
    setProperty(requestor, property, type, 32, pairs.data(), static_cast<int>(count));
    return true;
}

// Answers one conversion request and notifies the requestor; a refused request is answered with property
// None, as ICCCM asks. Requests dated before the selection became ours are refused.
void answerRequest(const XSelectionRequestEvent& request) {
    bool answered = false;
    Atom property = request.property;
    const Selection* selection = selectionNamed(request.selection);
    if (selection && selection->owned &&
        (request.time == CurrentTime || atOrAfter(request.time, selection->ownedSince))) {
        if (request.target == atoms[MULTIPLE]) {
            answered = convertMultiple(request.requestor, property, selection->ownedSince);
        } else {
            // Obsolete requestors name no property: the target's name serves as the property.
            if (property == None) property = request.target;
            answered = convert(request.requestor, request.target, property, selection->ownedSince);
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

std::span<const char* const> clipboardAtomNames() { return ATOM_NAMES; }

void initClipboard(Display* d, Window window) {
    display = d;
    owner = window;
    XInternAtoms(display, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atoms.data());
    selections[0].name = atoms[CLIPBOARD];
    selections[1].name = XA_PRIMARY;
}

void ownClipboard(const char* copied, std::size_t length, Time time) {
    const int newLength = static_cast<int>(std::min(length, MAX_COPY_LENGTH));
    // Copying what both selections already hold from us changes nothing, so the server is not asked. If
    // another program took one a moment ago and its SelectionClear is still queued, that program keeps
    // it: the press and the other program's copy came too close together to order.
    const bool sameText = newLength == textLength && std::equal(copied, copied + newLength, text.data());
    if (sameText && selections[0].owned && selections[1].owned) return;
    text.fill('\0');
    std::copy_n(copied, newLength, text.begin());
    textLength = newLength;
    if (time == CurrentTime) time = serverTime();  // ICCCM: never own from CurrentTime
    for (Selection& selection : selections) {
        XSetSelectionOwner(display, selection.name, owner, time);
        if (selection.owned) {
            // Still ours: the new text is served from the new press on, without waiting for the server.
            // Had another program taken the selection meanwhile, its SelectionClear is on its way.
            if (atOrAfter(time, selection.ownedSince)) selection.ownedSince = time;
            continue;
        }
        // Taking it over: a copy that lost the race against a later owner leaves it to that owner.
        selection.owned = XGetSelectionOwner(display, selection.name) == owner;
        selection.ownedSince = time;
    }
}

bool handleClipboardEvent(const XEvent& event) {
    switch (event.type) {
    case SelectionRequest: answerRequest(event.xselectionrequest); return true;
    case SelectionClear: {
        // Any client can send a SelectionClear; only the server's own counts, and only if the server no
        // longer names us the owner (we may have taken the selection back before this one was read).
        const XSelectionClearEvent& clear = event.xselectionclear;
        Selection* selection = selectionNamed(clear.selection);
        if (selection && selection->owned && !clear.send_event && clear.window == owner &&
            XGetSelectionOwner(display, clear.selection) != owner) {
            selection->owned = false;
        }
        return true;
    }
    default: return false;
    }
}

namespace {

// Answers the manager until it reports the save done or the deadline passes. The deadline is checked
// after every event, and Xlib reads from the connection only when its queue is empty.
void answerUntilSaved(std::chrono::steady_clock::time_point deadline) {
    bool asked = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        if (XEventsQueued(display, QueuedAlready) == 0 && XEventsQueued(display, QueuedAfterFlush) == 0) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()) + 1);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (!asked && event.type == PropertyNotify && event.xproperty.window == owner &&
            event.xproperty.atom == atoms[HANDOVER_TARGETS] && event.xproperty.state == PropertyNewValue) {
            XConvertSelection(display, atoms[CLIPBOARD_MANAGER], atoms[SAVE_TARGETS], atoms[HANDOVER_TARGETS], owner,
                              event.xproperty.time);
            XFlush(display);
            asked = true;
        } else if (asked && event.type == SelectionNotify && event.xselection.requestor == owner &&
                   event.xselection.selection == atoms[CLIPBOARD_MANAGER]) {
            return;
        } else {
            handleClipboardEvent(event);
        }
    }
}

}  // namespace

void handOverToClipboardManager() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HAND_OVER_LIMIT_MS);

    if (clipboard.owned && XGetSelectionOwner(display, atoms[CLIPBOARD_MANAGER]) != None) {
        // The targets the manager is to save; writing them also yields the server time the save is asked at.
        const Atom saved[] = {atoms[UTF8_STRING], XA_STRING, atoms[TEXT], atoms[TEXT_PLAIN]};
        setProperty(owner, atoms[HANDOVER_TARGETS], XA_ATOM, 32, saved, static_cast<int>(std::size(saved)));
        XFlush(display);
        // The manager asks for the text and then reports the save done with a SelectionNotify; one that
        // never reports is given up on at the deadline.
        answerUntilSaved(deadline);
    }
}

}  // namespace zifferon
