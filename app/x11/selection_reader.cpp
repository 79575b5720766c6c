#include "selection_reader.h"

#include <X11/Xatom.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>

#include "shell.h"

namespace zifferon {

namespace {

enum AtomIndex { CLIPBOARD, UTF8_STRING, INCR, ATOM_COUNT };
const char* const ATOM_NAMES[ATOM_COUNT] = {"CLIPBOARD", "UTF8_STRING", "INCR"};

// The owner's time for its answer, counted from the press; it covers a second request as STRING.
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(PASTE_ANSWER_WAIT_MS);

Display* display = nullptr;
Window requestor = None;
std::array<Atom, ATOM_COUNT> atoms{};

// Each request has a property of its own, and the next request always another one: an owner that answers an
// expired request late, or repeats an answer, and dates it CurrentTime, then names a property that is not the
// waiting paste's. A name is taken again only once an answer has named it, the one unused longest first;
// should all 16 still wait for answers (owners that never answer), the one waiting longest is taken again.
// Each keeps what its request asked, so that a refusal, which names no property, can be told apart too.
struct AnswerProperty {
    Atom name = None;
    bool awaited = false;     // a request named it, and no answer has yet
    unsigned long asked = 0;  // when, counted in requests
    Atom selection = None, target = None;
    Time time = CurrentTime;
};
std::array<AnswerProperty, 16> properties{};
unsigned long requestCount = 0;
AnswerProperty* property = nullptr;  // the waiting paste's, or the last paste's

bool waiting = false;
Atom selection = None;
Atom target = None;
Time requestTime = CurrentTime;
std::chrono::steady_clock::time_point deadline;

AnswerProperty& freshProperty() {
    AnswerProperty* chosen = nullptr;
    for (AnswerProperty& candidate : properties) {
        if (&candidate == property) continue;  // the last request's, whose answer may come again
        const bool better = !chosen || (chosen->awaited && !candidate.awaited) ||
                            (chosen->awaited == candidate.awaited && candidate.asked < chosen->asked);
        if (better) chosen = &candidate;
    }
    if (chosen->name == None) {
        char name[32];
        std::snprintf(name, sizeof name, "ZIFFERON_PASTE_%d", static_cast<int>(chosen - properties.data()));
        chosen->name = XInternAtom(display, name, False);
    }
    chosen->awaited = true;
    chosen->asked = ++requestCount;
    return *chosen;
}

AnswerProperty* propertyNamed(Atom name) {
    for (AnswerProperty& candidate : properties) {
        if (candidate.name != None && candidate.name == name) return &candidate;
    }
    return nullptr;
}

bool holdsIncr(Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, requestor, name, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return type == atoms[INCR];
}

// The answer to a request that ran out of time: its text goes unread and the name is free again, except
// under an INCR announcement, whose owner would start sending into the name once it is deleted.
void settleLateAnswer(AnswerProperty& late) {
    if (holdsIncr(late.name)) return;
    XDeleteProperty(display, requestor, late.name);
    late.awaited = false;
}

// A Latin-1 STRING text becomes at most twice as long in UTF-8.
std::array<char, 2 * PASTE_READ_LIMIT> pasted{};

void refuse() {
    waiting = false;
    refusePaste();
}

void ask(Atom as) {
    target = as;
    property->selection = selection;
    property->target = target;
    property->time = requestTime;
    XConvertSelection(display, selection, target, property->name, requestor, requestTime);
    XFlush(display);
}

// Reads the answer out of the property and hands it over. Only a whole 8-bit UTF8_STRING or STRING answer
// counts; INCR (a text far longer than any number) and every other type are refused.
void readAnswer() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long words = (PASTE_READ_LIMIT + 3) / 4;
    const bool read = XGetWindowProperty(display, requestor, property->name, 0, words, False, AnyPropertyType, &type,
                                         &format, &count, &after, &data) == Success;
    // An INCR answer's property is left alone, and its name not used again: deleting it would start the
    // transfer.
    const bool incr = read && type == atoms[INCR];
    if (read && !incr) XDeleteProperty(display, requestor, property->name);
    property->awaited = incr;
    std::size_t length = 0;
    bool good = read && data && format == 8 && (type == atoms[UTF8_STRING] || type == XA_STRING);
    if (good && (after > 0 || count > MAX_PASTE_LENGTH)) {
        length = PASTE_READ_LIMIT;  // longer than a paste may be: pasteText refuses it
    } else if (good && type == XA_STRING) {
        // STRING is Latin-1: a no-break space or a sign beyond ASCII reaches the paste as UTF-8.
        for (unsigned long i = 0; i < count; ++i) {
            const unsigned char c = data[i];
            if (c < 0x80) {
                pasted[length++] = static_cast<char>(c);
            } else {
                pasted[length++] = static_cast<char>(0xC0 | c >> 6);
                pasted[length++] = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    } else if (good) {
        for (unsigned long i = 0; i < count; ++i) pasted[length++] = static_cast<char>(data[i]);
    }
    if (data) XFree(data);
    waiting = false;
    if (!good) {
        refuse();
        return;
    }
    pasteText(pasted.data(), length);
}

}  // namespace

std::span<const char* const> selectionReaderAtomNames() { return ATOM_NAMES; }

void initSelectionReader(Display* d, Window window) {
    display = d;
    requestor = window;
    XInternAtoms(display, const_cast<char**>(ATOM_NAMES), ATOM_COUNT, False, atoms.data());
}

void requestPaste(PasteSource source, Time time) {
    if (waiting) return;
    waiting = true;
    selection = source == PasteSource::Primary ? XA_PRIMARY : atoms[CLIPBOARD];
    requestTime = time;
    deadline = std::chrono::steady_clock::now() + ANSWER_WAIT;
    property = &freshProperty();
    ask(atoms[UTF8_STRING]);
}

namespace {

// The unanswered request a refusal of selection as target, dated time, can answer: the waiting paste's only
// when no other can, since a refusal names no property. So a refusal dated CurrentTime that comes while an
// expired request of the same kind is unanswered is taken as that one's, and the waiting paste is left to
// its own answer (or to its second). nullptr when it can belong to none, or to the waiting paste and another.
AnswerProperty* refusedRequest(Atom refused, Atom as, Time time) {
    AnswerProperty* oldest = nullptr;
    bool current = false;
    for (AnswerProperty& candidate : properties) {
        if (!candidate.awaited || candidate.selection != refused || candidate.target != as) continue;
        if (time != CurrentTime && time != candidate.time) continue;
        if (waiting && &candidate == property) {
            current = true;
        } else if (!oldest || candidate.asked < oldest->asked) {
            oldest = &candidate;
        }
    }
    if (current) return oldest ? nullptr : property;
    return oldest;
}

}  // namespace

bool handleSelectionReaderEvent(const XEvent& event) {
    if (event.type != SelectionNotify) return false;
    const XSelectionEvent& answer = event.xselection;
    if (answer.requestor != requestor) return false;
    if (answer.property == None) {
        AnswerProperty* refused = refusedRequest(answer.selection, answer.target, answer.time);
        if (!refused) return true;
        if (refused != property || !waiting) {
            refused->awaited = false;  // an expired request's refusal: nothing will come into its property
        } else if (target == atoms[UTF8_STRING]) {
            // Refused as UTF8_STRING: an older owner may still give STRING, into the same property.
            ask(XA_STRING);
        } else {
            property->awaited = false;
            refuse();
        }
        return true;
    }
    AnswerProperty* named = propertyNamed(answer.property);
    if (!named) return false;
    const bool awaitedNow = waiting && named == property && answer.selection == selection && answer.target == target &&
                            (answer.time == requestTime || answer.time == CurrentTime);
    if (awaitedNow) {
        readAnswer();
    } else if (!(waiting && named == property)) {
        // An answer to a request that already ran out of time, or one repeated after it was read.
        settleLateAnswer(*named);
    }
    return true;
}

int pasteWaitMilliseconds() {
    if (!waiting) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void checkPasteDeadline() { checkPasteDeadline(std::chrono::steady_clock::now()); }

void checkPasteDeadline(std::chrono::steady_clock::time_point now) {
    if (waiting && now >= deadline) refuse();
}

}  // namespace zifferon
