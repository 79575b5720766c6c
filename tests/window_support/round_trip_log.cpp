#include "round_trip_log.h"

#include <stdlib.h>

#include <filesystem>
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

CountedStart::CountedStart(const std::string& counter) {
    char folder[] = "/tmp/zifferon-round-trips-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    log_ = folder_ + "/log";
    if (counter.find_first_of(" :") == std::string::npos) {
        preload_ = counter;
        return;
    }
    std::error_code failed;
    std::filesystem::copy_file(counter, folder_ + "/round_trips.so", failed);
    if (!failed) preload_ = folder_ + "/round_trips.so";
}

CountedStart::~CountedStart() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> CountedStart::environment() const {
    return {"LD_PRELOAD=" + preload_, "ROUND_TRIPS_LOG=" + log_};
}

}  // namespace zifferon::window_support
