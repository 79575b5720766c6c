#include "round_trip_log.h"

#include <fstream>
#include <sstream>

namespace zifferon::window_support {

int RoundTripLog::beforeTheMap() const {
    const auto start = stages.find("start"), map = stages.find("map");
    return start == stages.end() || map == stages.end() ? -1 : start->second + map->second;
}

RoundTripLog readRoundTripLog(const std::string& path, milliseconds deadline) {
    RoundTripLog log;
    waitUntil(
        [&] {
            std::ifstream file(path);
            std::stringstream read;
            read << file.rdbuf();
            log.text = read.str();
            return log.text.find("\npaint ") != std::string::npos;
        },
        deadline);
    std::istringstream lines(log.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("trip ", 0) == 0) {
            log.trips.push_back(line);
            continue;
        }
        std::istringstream words(line);
        std::string stage;
        int count = 0;
        if (words >> stage >> count) log.stages[stage] = count;
    }
    return log;
}

}  // namespace zifferon::window_support
