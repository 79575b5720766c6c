// A clipboard manager of the tests' that saves the way the desktops' managers do: owns CLIPBOARD_MANAGER
// and, asked to SAVE_TARGETS, reads the list of targets from the property the request names (or, when there
// is none, converts CLIPBOARD to TARGETS), fetches them all at once by converting CLIPBOARD to MULTIPLE with
// a list of ATOM_PAIRs, takes the clipboard over serving what it got, and reports the save done.
//
// Prints one line per step, for the tests to read: "ready", "targets <names>" (the list it will save),
// "saved <target>=<type>:<text> ..." (what came back, "<target>=None" for a pair refused), "refused" (the
// MULTIPLE as a whole), "owner" (it took the clipboard). With the argument "flood" it does not save: on
// SAVE_TARGETS it prints "flooding" and keeps asking for the clipboard as fast as it can, for ever.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "x_selection.h"

namespace {

Display* display;
Window window;

Atom atom(const char* name) { return XInternAtom(display, name, False); }

std::string atomName(Atom a) { return zifferon::window_support::atomName(display, a); }

struct Value {
    Atom type = None;
    int format = 8;
    std::string bytes;
};

// Reads property of window (and deletes it if remove); false when it is not there. Lists of 32-bit items
// go to atoms.
bool takeProperty(Window from, Atom property, bool remove, Value& value, std::vector<Atom>* atoms = nullptr) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, from, property, 0, 4096, remove ? True : False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        type == None) {
        if (data) XFree(data);
        return false;
    }
    value.type = type;
    value.format = format;
    if (format == 8) value.bytes.assign(reinterpret_cast<char*>(data), count);
    if (format == 32 && atoms) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        atoms->assign(items, items + count);
    }
    XFree(data);
    return true;
}

void notify(Window requestor, Atom selection, Atom target, Atom property, Time time) {
    zifferon::window_support::notifyRequestor(display, requestor, selection, target, property, time);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool flood = argc > 1 && std::strcmp(argv[1], "flood") == 0;
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    window = zifferon::window_support::becomeClipboardManager(display);
    if (window == None) return 1;
    const Atom clipboard = atom("CLIPBOARD"), manager = atom("CLIPBOARD_MANAGER"), saveTargets = atom("SAVE_TARGETS"),
               targets = atom("TARGETS"), multiple = atom("MULTIPLE"), atomPair = atom("ATOM_PAIR"),
               pairsProperty = atom("TESTS_PAIRS"), targetsProperty = atom("TESTS_TARGETS");
    say("ready");

    Window saveRequestor = None;
    Atom saveProperty = None;
    Time saveTime = CurrentTime;
    std::map<Atom, Value> saved;
    std::vector<Atom> asked;  // the targets of the MULTIPLE, in the order of its pairs

    // Asks for every target in list at once through MULTIPLE, each into a property of its own.
    auto fetch = [&](const std::vector<Atom>& list) {
        std::string line = "targets";
        asked = list;
        std::vector<Atom> pairs;
        for (std::size_t i = 0; i < list.size(); ++i) {
            line += " " + atomName(list[i]);
            pairs.push_back(list[i]);
            pairs.push_back(atom(("TESTS_SAVED_" + std::to_string(i)).c_str()));
        }
        say(line);
        XChangeProperty(display, window, pairsProperty, atomPair, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
        XConvertSelection(display, clipboard, multiple, pairsProperty, window, saveTime);
    };

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (request.selection == manager && request.target == saveTargets && saveRequestor == None) {
                saveRequestor = request.requestor;
                saveProperty = request.property;
                saveTime = request.time;
                if (flood) {
                    say("flooding");
                    for (;;) {
                        for (int i = 0; i < 200; ++i) {
                            XConvertSelection(display, clipboard, XA_STRING, targetsProperty, window, CurrentTime);
                        }
                        XFlush(display);
                        while (XPending(display)) XNextEvent(display, &event);
                    }
                }
                Value list;
                std::vector<Atom> wanted;
                if (takeProperty(saveRequestor, saveProperty, false, list, &wanted) && list.type == XA_ATOM) {
                    fetch(wanted);
                } else {
                    XConvertSelection(display, clipboard, targets, targetsProperty, window, saveTime);
                }
                continue;  // answered once the save is done
            }
            Atom property = None;
            const Atom into = request.property != None ? request.property : request.target;
            if (request.selection == clipboard && request.target == targets && !saved.empty()) {
                std::vector<Atom> offered{targets};
                for (const auto& [target, value] : saved) offered.push_back(target);
                XChangeProperty(display, request.requestor, into, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered.data()),
                                static_cast<int>(offered.size()));
                property = into;
            } else if (request.selection == clipboard && saved.count(request.target)) {
                const Value& value = saved[request.target];
                XChangeProperty(display, request.requestor, into, value.type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(value.bytes.data()),
                                static_cast<int>(value.bytes.size()));
                property = into;
            }
            notify(request.requestor, request.selection, request.target, property, request.time);
        } else if (event.type == SelectionNotify && event.xselection.selection == clipboard && saveRequestor) {
            if (event.xselection.target == targets) {
                // No list came with the request: everything the owner offers but its special targets.
                Value list;
                std::vector<Atom> offered, wanted;
                if (event.xselection.property != None && takeProperty(window, targetsProperty, true, list, &offered)) {
                    for (Atom target : offered) {
                        const std::string name = atomName(target);
                        if (name != "TARGETS" && name != "MULTIPLE" && name != "TIMESTAMP" && name != "SAVE_TARGETS") {
                            wanted.push_back(target);
                        }
                    }
                }
                fetch(wanted);
                continue;
            }
            Value answer;
            std::vector<Atom> pairs;
            const bool ok = event.xselection.property != None &&
                            takeProperty(window, pairsProperty, true, answer, &pairs) && pairs.size() % 2 == 0;
            if (ok) {
                std::string line = "saved";
                for (std::size_t i = 0; i + 1 < pairs.size() && i / 2 < asked.size(); i += 2) {
                    Value value;
                    const std::string name = atomName(asked[i / 2]);
                    if (pairs[i] != None && takeProperty(window, pairs[i + 1], true, value)) {
                        saved[pairs[i]] = value;
                        line += " " + name + "=" + atomName(value.type) + ":" + value.bytes;
                    } else {
                        line += " " + name + "=None";
                    }
                }
                say(line);
            } else {
                say("refused");
            }
            if (!saved.empty()) {
                XSetSelectionOwner(display, clipboard, window, CurrentTime);
                if (XGetSelectionOwner(display, clipboard) == window) say("owner");
            }
            notify(saveRequestor, manager, saveTargets, saved.empty() ? None : saveProperty, saveTime);
            XFlush(display);
            saveRequestor = None;
        }
    }
}
