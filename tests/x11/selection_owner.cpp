// A selection owner of the tests' that behaves as few real ones do, for the paste's hard cases:
//   selection_owner SELECTION silent        owns SELECTION and never answers a request
//   selection_owner SELECTION incr          answers every text request with an INCR announcement only
//   selection_owner SELECTION string TEXT   refuses UTF8_STRING and gives TEXT as STRING, as old owners do
//   selection_owner SELECTION held          answers only when told, by lines on standard input:
//                                           "answer N TEXT" gives the Nth request (from 0) TEXT as
//                                           UTF8_STRING, dated as asked; "late N TEXT" the same dated
//                                           CurrentTime, as careless owners do; "refuse N" refuses the Nth
//                                           (property None), dated CurrentTime; then prints "answered N"
// Prints "ready" once it owns SELECTION, then "asked TARGET" for each request, so a test knows the
// request arrived. Runs until it is stopped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

Display* display;

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void reply(const XSelectionRequestEvent& request, Atom property, Time time) {
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = property;
    answer.xselection.time = time;
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    XFlush(display);
}

void putText(const XSelectionRequestEvent& request, Atom type, const std::string& text) {
    XChangeProperty(display, request.requestor, request.property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[2];
    const std::string text = argc > 3 ? argv[3] : "";
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, argv[1], False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    if (XGetSelectionOwner(display, selection) != window) return 1;
    say("ready");

    std::vector<XSelectionRequestEvent> held;
    std::string input;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            char* name = XGetAtomName(display, request.target);
            say(std::string("asked ") + (name ? name : "?"));
            if (name) XFree(name);
            if (mode == "silent") continue;
            if (mode == "held") {
                held.push_back(request);
                continue;
            }
            Atom property = None;
            if (mode == "incr") {
                const long size = 1 << 20;  // what a large text would announce
                XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                property = request.property;
            } else if (mode == "string" && request.target == XA_STRING) {
                putText(request, XA_STRING, text);
                property = request.property;
            }
            reply(request, property, request.time);
        }
        pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(ready, mode == "held" ? 2 : 1, -1);
        if (!(ready[1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) return 0;
        input.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            std::istringstream line(input.substr(0, end));
            std::string command, answerText;
            std::size_t index = 0;
            line >> command >> index >> answerText;
            if ((command != "answer" && command != "late" && command != "refuse") || index >= held.size()) return 2;
            const XSelectionRequestEvent& request = held[index];
            if (command == "refuse") {
                reply(request, None, CurrentTime);
            } else {
                putText(request, utf8, answerText);
                reply(request, request.property, command == "late" ? CurrentTime : request.time);
            }
            XSync(display, False);
            say("answered " + std::to_string(index));
        }
    }
}
