// The paste's selection reader (app/x11/selection_reader.cpp) against an owner that may answer anything:
// any property type, format and length (far past a paste, or an INCR announcement), any answer to any
// request, dated anything, late, repeated or never, interleaved with new presses and expired seconds. The X
// server is the target's own: the few Xlib calls the reader makes are defined here over properties held in
// memory, so no display is needed. The input is a series of steps, each a byte choosing it (press, write,
// notify, the second up, the loop's check), then the bytes it reads; a missing byte reads as 0.
// The rules: a paste's text comes only from the property its own latest request named, as it held it (a
// STRING's Latin-1 as UTF-8, a text longer than a paste as one byte too long); each press that starts a paste
// ends it exactly once, in a text or a refusal, and nothing ends without a paste waiting; a property that
// holds an INCR announcement is never deleted, which would start a transfer nobody reads.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_rules.h"
#include "selection_reader.h"
#include "shell.h"

using zifferon::fuzz::require;

namespace {

struct Property {
    Atom type = None;
    int format = 8;
    std::string bytes;    // as the server keeps them: format / 8 bytes an item
    int writtenFor = -1;  // the paste whose request the owner answered with it, -1 for none
};

constexpr Window OURS = 0x400001, OTHER = 0x500001;
std::map<std::string, Atom> atomIds;
std::map<Atom, Property> properties;  // on our window

struct Request {
    Atom selection, target, property;
    Time time;
    int paste;  // counted from 0 in this input
};
std::vector<Request> requests;
int paste = -1;                              // the latest paste started
const XSelectionEvent* answering = nullptr;  // the SelectionNotify being handled

// What the reader last read, for the rule on where a pasted text comes from.
Atom lastRead = None;
Property lastContent;

int ended = 0;  // pastes ended, by a text or a refusal
bool pasteWaits() { return zifferon::pasteWaitMilliseconds() != -1; }

Atom atomNamed(const char* name) {
    const auto [at, made] = atomIds.emplace(name, static_cast<Atom>(1000 + atomIds.size()));
    (void)made;
    return at->second;
}

Atom incrAtom() { return atomNamed("INCR"); }
Atom utf8Atom() { return atomNamed("UTF8_STRING"); }

// The text the reader must hand over for content.
std::string expectedText(const Property& content) {
    if (content.bytes.size() > zifferon::MAX_PASTE_LENGTH) return std::string(zifferon::PASTE_READ_LIMIT, '?');
    if (content.type == utf8Atom()) return content.bytes;
    std::string text;
    for (const char c : content.bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace

// The shell's two calls the reader makes, here to see what it hands over.
namespace zifferon {
void pasteText(const char* text, std::size_t length) {
    require(!requests.empty() && lastRead == requests.back().property,
            "a text comes from the property the waiting paste's latest request named");
    require(lastContent.format == 8 && (lastContent.type == XA_STRING || lastContent.type == utf8Atom()),
            "only an 8-bit STRING or UTF8_STRING is a text");
    // The previous paste's request named another property, so an answer to it, however dated, cannot
    // complete this one.
    require(lastContent.writtenFor != paste - 1 || paste == 0, "a text is never the previous paste's answer");
    const std::string expected = expectedText(lastContent);
    require(length == expected.size(), "the text's length");
    if (expected.size() < PASTE_READ_LIMIT) require(std::memcmp(text, expected.data(), length) == 0, "the text");
    ++ended;
}
void refusePaste() { ++ended; }
}  // namespace zifferon

// The Xlib calls the reader makes, over the properties above.
extern "C" {
Atom XInternAtom(Display*, const char* name, Bool) { return atomNamed(name); }
Status XInternAtoms(Display*, char** names, int count, Bool, Atom* atoms) {
    for (int i = 0; i < count; ++i) atoms[i] = atomNamed(names[i]);
    return 1;
}
int XFlush(Display*) { return 1; }
int XFree(void* data) {
    std::free(data);
    return 1;
}
int XConvertSelection(Display*, Atom selection, Atom target, Atom property, Window requestor, Time time) {
    require(requestor == OURS, "the reader asks for its own window");
    require(property != None, "every request names a property");
    if (!requests.empty() && requests.back().paste == paste) {
        // Asked again, as STRING: only after a refusal that can be nothing but this paste's.
        const Request& asked = requests.back();
        require(target == XA_STRING && answering && answering->property == None && answering->target == asked.target &&
                    answering->selection == asked.selection &&
                    (answering->time == CurrentTime || answering->time == asked.time),
                "asked again only after the waiting request's own refusal");
    }
    requests.push_back({selection, target, property, time, paste});
    return 1;
}
int XDeleteProperty(Display*, Window window, Atom property) {
    require(window == OURS, "the reader deletes on its own window");
    const auto found = properties.find(property);
    if (found != properties.end()) {
        require(found->second.type != incrAtom(), "a property holding INCR is never deleted");
        properties.erase(found);
    }
    return 1;
}
int XGetWindowProperty(Display*, Window window, Atom property, long offset, long length, Bool remove, Atom, Atom* type,
                       int* format, unsigned long* items, unsigned long* after, unsigned char** data) {
    require(window == OURS && offset >= 0 && length >= 0, "a read of our own window");
    *type = None;
    *format = 0;
    *items = *after = 0;
    *data = nullptr;
    lastRead = property;
    lastContent = {};
    const auto found = properties.find(property);
    if (found == properties.end()) return Success;
    const Property& p = found->second;
    lastContent = p;
    const std::size_t start = static_cast<std::size_t>(offset) * 4;
    if (start > p.bytes.size()) return BadValue;
    const std::size_t unit = static_cast<std::size_t>(p.format / 8);
    std::size_t taken = std::min(p.bytes.size() - start, static_cast<std::size_t>(length) * 4);
    taken -= taken % unit;
    *type = p.type;
    *format = p.format;
    *items = taken / unit;
    *after = p.bytes.size() - start - taken;
    // As Xlib gives them: 16-bit items as shorts, 32-bit ones as longs, always with a NUL behind.
    const std::size_t itemSize = unit == 1 ? 1 : unit == 2 ? sizeof(short) : sizeof(long);
    auto* out = static_cast<unsigned char*>(std::calloc(*items * itemSize + 1, 1));
    for (std::size_t i = 0; i < *items; ++i) {
        const unsigned char* in = reinterpret_cast<const unsigned char*>(p.bytes.data()) + start + i * unit;
        if (unit == 1) out[i] = in[0];
        if (unit == 2) reinterpret_cast<short*>(out)[i] = static_cast<short>(in[0] | in[1] << 8);
        if (unit == 4)
            reinterpret_cast<long*>(out)[i] =
                static_cast<std::int32_t>(in[0] | in[1] << 8 | in[2] << 16 | static_cast<std::uint32_t>(in[3]) << 24);
    }
    *data = out;
    if (remove && *after == 0) properties.erase(found);
    return Success;
}
}

namespace {

// The input, read from the front.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    bool flag() { return next() & 1; }
    std::string bytes(std::size_t count) {
        count = std::min(count, size);
        std::string taken(reinterpret_cast<const char*>(data), count);
        data += count;
        size -= count;
        return taken;
    }
};

// One of the requests made so far, or none (one byte).
const Request* someRequest(Input& in) {
    const std::uint8_t choice = in.next();
    if (requests.empty()) return nullptr;
    return &requests[choice % requests.size()];
}

// The request's own atom or another (two bytes: whether, then which).
Atom someAtom(Input& in, const Request* request, Atom Request::*field, Atom usual) {
    const bool own = in.flag();
    const std::uint8_t which = in.next();
    if (own && request) return request->*field;
    const Atom atoms[] = {None, XA_STRING, utf8Atom(), incrAtom(), XA_PRIMARY, atomNamed("CLIPBOARD"), usual};
    return atoms[which % std::size(atoms)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Display* const display = reinterpret_cast<Display*>(&atomIds);  // never looked into
    static const bool started = [] {
        zifferon::initSelectionReader(display, OURS);
        return true;
    }();
    (void)started;
    // Each input starts with no paste waiting and no property held.
    zifferon::checkPasteDeadline(std::chrono::steady_clock::now() + std::chrono::hours(1));
    properties.clear();
    requests.clear();
    paste = -1;
    ended = 0;
    int startedPastes = 0;
    Time clock = 1000;

    Input in{data, size};
    while (in.size > 0) {
        const int endedBefore = ended;
        const bool waited = pasteWaits();
        switch (in.next() % 5) {
        case 0: {  // a press that asks for a paste: [primary] [dated CurrentTime]
            const bool primary = in.flag();
            const Time time = in.flag() ? CurrentTime : ++clock;
            if (!waited) {
                ++startedPastes;
                ++paste;
            }
            zifferon::requestPaste(primary ? zifferon::PasteSource::Primary : zifferon::PasteSource::Clipboard, time);
            require(pasteWaits(), "a paste waits after a press");
            break;
        }
        case 1: {  // the owner writes a property of ours: [request] [property x2] [type x2] [format] [length x2] bytes
            const Request* request = someRequest(in);
            const Atom property = someAtom(in, request, &Request::property, atomNamed("ZIFFERON_PASTE_3"));
            if (property == None) break;
            Property& p = properties[property];
            p.writtenFor = request && property == request->property ? request->paste : -1;
            p.type = someAtom(in, request, &Request::target, XA_STRING);
            const int formats[] = {8, 16, 32};
            p.format = formats[in.next() % 3];
            const std::size_t length = in.next() | static_cast<std::size_t>(in.next() & 3) << 8;
            p.bytes = in.bytes(length);
            p.bytes.resize(p.bytes.size() - p.bytes.size() % static_cast<std::size_t>(p.format / 8));
            break;
        }
        case 2: {  // a SelectionNotify: [request] [to another] [selection x2] [target x2] [property x2] [time x2]
            const Request* request = someRequest(in);
            XEvent event{};
            XSelectionEvent& answer = event.xselection;
            answer.type = SelectionNotify;
            answer.requestor = in.next() % 8 == 7 ? OTHER : OURS;
            answer.selection = someAtom(in, request, &Request::selection, XA_PRIMARY);
            answer.target = someAtom(in, request, &Request::target, utf8Atom());
            answer.property = someAtom(in, request, &Request::property, None);
            const bool ownTime = in.flag();
            const std::uint8_t time = in.next();
            answer.time = ownTime && request ? request->time : time % 2 ? CurrentTime : clock - time % 4;
            answering = &answer;
            zifferon::handleSelectionReaderEvent(event);
            answering = nullptr;
            break;
        }
        case 3:  // the paste's second is up
            zifferon::checkPasteDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(2));
            require(!pasteWaits(), "no paste waits past its second");
            break;
        case 4: zifferon::checkPasteDeadline(); break;
        }
        require(ended - endedBefore <= 1, "one step ends one paste at most");
        require(ended == endedBefore || waited, "a paste ends only when one waited");
        require(ended == endedBefore || !pasteWaits(), "an ended paste waits no more");
    }
    zifferon::checkPasteDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(2));
    require(ended == startedPastes, "every paste started ends exactly once");
    return 0;
}
