// zifferon-keys' trace line: one JSON object with what a key asked for (beeps, repaints, copies) and the
// calculator's whole state after it. It only formats; what goes in is the driver's.
#pragma once

#include <string>
#include <vector>

#include "shell.h"

namespace zifferon {

// What the calculator asked of its front end during one key.
struct KeyRequests {
    int beeps = 0;
    int repaints = 0;
    std::vector<std::string> copies;  // each copy's text
};

// Appends the trace line of key, ending in a newline, to line.
void appendTraceLine(std::string& line, unsigned char key, const KeyRequests& requests, const CalculatorState& state);

}  // namespace zifferon
