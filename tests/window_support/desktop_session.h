// The parts of a desktop session beside the X server, for the benchmarks to measure a program as it runs on a
// desktop: a folder that is the session's runtime, config and home, and in it either nothing more, a D-Bus
// session bus with the system's service files (so that a program asking for the accessibility bus gets
// at-spi2-core's launcher started by the bus, as on a desktop), or that bus with Orca running as well. It
// never touches the user's own session: a second Orca of the same user would take over the first one's
// keys, so when one runs the Orca session is not made. Everything started here, and what the bus and the
// launcher started on its behalf (found by the runtime folder in their environment), is stopped by process
// id when the session ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "process.h"

namespace zifferon::window_support {

enum class DesktopKind { NoBus, Bus, BusWithOrca };

// "none", "bus" and "orca", as the benchmarks name them; false for another name.
bool desktopKindNamed(const std::string& name, DesktopKind& kind);
const char* desktopKindName(DesktopKind kind);

// Why an Orca session cannot be made now ("" when it can): Orca is not installed, or another Orca of this
// user runs.
std::string whyNoOrca();

class DesktopSession {
public:
    // On the X display display; throws std::runtime_error when a part does not start (the reason in it).
    DesktopSession(const std::string& display, DesktopKind kind);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // DISPLAY, HOME, the XDG folders and the session bus, or no bus; nothing of the caller's session.
    const Environment& environment() const { return environment_; }

private:
    void startOrca();
    void stopAll();
    std::string folder_;
    Environment environment_;
    pid_t bus_ = -1, orca_ = -1;
};

// Processes other than this one whose environment holds entry ("NAME=value"), with part in their command
// line: what a bus or a launcher started for the session whose folder that entry names.
std::vector<pid_t> processesWithEnvironment(const std::string& entry, const std::string& part = "");

// Stops a process that is not this one's child: SIGTERM, then SIGKILL if it is still there after two seconds.
void stopForeign(pid_t pid);

}  // namespace zifferon::window_support
