/*
 * Builds one line of JSON by hand, appending straight to the caller's string. appendTraceLine
 * writes the punctuation and field names in a fixed order and leaves the values to three helpers:
 * text is quoted and escaped, doubles become quoted hexadecimal text, integers stay bare. Nothing
 * is kept between calls, and what the string already holds is left alone.
 */
#include "trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zifferon {

namespace {

void appendJsonString(std::string& line, const char* text) {
    line += '"';
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Backslash, u, four digits and the NUL take 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            line += escaped;
        } else {
            line += static_cast<char>(c);
        }
    }
    line += '"';
}

void appendDouble(std::string& line, double value) {
    // Every NaN is "nan": the sign the processor gives 0/0 differs between builds and means nothing here.
    if (std::isnan(value)) {
        line += "\"nan\"";
        return;
    }
    char text[40];
    // Hexadecimal keeps every bit, where a short decimal would round; it is quoted because JSON
    // numbers have no such form, nor infinities.
    std::snprintf(text, sizeof text, "%a", value);
    appendJsonString(line, text);
}

void appendNumber(std::string& line, long long value) {
    char text[24];
    // to_chars adds no NUL, so its end pointer marks the length; the longest 64-bit value takes 20
    // characters.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    line.append(text, end);
}

}  // namespace

void appendTraceLine(std::string& line, unsigned char key, const KeyRequests& requests, const CalculatorState& state) {
    line += "{\"key\":";
    appendNumber(line, key);
    line += ",\"beeps\":";
    appendNumber(line, requests.beeps);
    line += ",\"repaints\":";
    appendNumber(line, requests.repaints);
    line += ",\"exports\":[";
    for (std::size_t i = 0; i < requests.copies.size(); ++i) {
        if (i) line += ',';
        appendJsonString(line, requests.copies[i].c_str());
    }
    line += "],\"entering\":";
    appendNumber(line, state.entering);
    line += ",\"entryLen\":";
    appendNumber(line, state.entryLength);
    line += ",\"entryText\":";
    appendJsonString(line, state.entryText.data());
    line += ",\"radix\":";
    appendNumber(line, state.radix);
    line += ",\"pendingOp\":";
    appendNumber(line, state.pendingOperator);
    line += ",\"current\":";
    appendDouble(line, state.current);
    line += ",\"accumulator\":";
    appendDouble(line, state.accumulator);
    line += ",\"memory\":";
    appendDouble(line, state.memory);
    line += ",\"cells\":[";
    for (std::size_t i = 0; i < state.displayCells.size(); ++i) {
        if (i) line += ',';
        appendNumber(line, state.displayCells[i]);
    }
    line += "],\"display\":";
    appendJsonString(line, state.displayLine.data());
    line += ",\"showBits\":";
    appendNumber(line, state.showBits);
    line += ",\"bitPattern\":";
    appendNumber(line, state.bitPattern);
    line += ",\"clipText\":";
    appendJsonString(line, state.clipText.data());
    line += "}\n";
}

}  // namespace zifferon
