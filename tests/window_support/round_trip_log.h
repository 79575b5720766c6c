// What the round-trip counter (round_trips.cpp, loaded into a program) wrote: the round trips of each stage
// of a start ("open", "start", "map", "paint", "after") and a line for each trip with its callers in the
// program, for a message. The stage lines come as each stage ends; the paint's ends with the first picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace zifferon::window_support {

struct RoundTripLog {
    std::map<std::string, int> stages;  // the stages that have ended, with their round trips
    std::vector<std::string> trips;     // "trip <stage> <request> <caller>..."
    std::string text;                   // all of it

    // The round trips from the display's opening (XOpenDisplay's own left out) to the map; -1 before the map.
    int beforeTheMap() const;
};

// Waits for the counter's log at path to count the first paint, up to the deadline, and reads it.
RoundTripLog readRoundTripLog(const std::string& path, milliseconds deadline);

// The counter loaded into one start: a temporary folder of its own with the log in it and, since LD_PRELOAD
// is a list split at spaces and colons, a copy of the counter there when its own path has either (a clone
// in "my work"). The folder goes with it.
class CountedStart {
public:
    explicit CountedStart(const std::string& counter);
    ~CountedStart();
    CountedStart(const CountedStart&) = delete;
    CountedStart& operator=(const CountedStart&) = delete;
    bool ready() const { return !preload_.empty(); }
    // LD_PRELOAD=... and ROUND_TRIPS_LOG=..., for the program's environment.
    std::vector<std::string> environment() const;
    RoundTripLog read(milliseconds deadline) const { return readRoundTripLog(log_, deadline); }

private:
    std::string folder_, preload_, log_;
};

}  // namespace zifferon::window_support
