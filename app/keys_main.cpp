// zifferon-keys: drives the calculator engine with key codes, one byte one code, and prints what the
// display shows, or with --trace the whole state after every key. It makes the window's paint plan where the
// window would paint, so the lamps' digits reach clipText exactly when they would on screen. It opens no
// display.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc_state.h"
#include "engine.h"
#include "host.h"
#include "shell.h"

namespace {

using namespace zifferon;

struct KeyEffects {
    int beeps = 0;
    int repaints = 0;
    std::vector<std::string> exports;
};

KeyEffects effects;

void appendJsonString(std::string& out, const char* text) {
    out += '"';
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void appendDouble(std::string& out, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    appendJsonString(out, text);
}

std::string displayText() {
    std::string text;
    for (std::uint8_t cell : calc.displayCells) text += GLYPH_CHARS[cell / GLYPH_PITCH];
    return text;
}

// The display as a person reads it: the lamps as 32 digits, or the cells without their leading blanks.
std::string readDisplay() {
    if (calc.showBits) {
        std::string bits;
        for (int i = 31; i >= 0; --i) bits += (calc.bitPattern >> i & 1u) ? '1' : '0';
        return bits;
    }
    const std::string text = displayText();
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string traceLine(unsigned char key) {
    std::string line = "{\"key\":" + std::to_string(key);
    line += ",\"beeps\":" + std::to_string(effects.beeps);
    line += ",\"repaints\":" + std::to_string(effects.repaints);
    line += ",\"exports\":[";
    for (std::size_t i = 0; i < effects.exports.size(); ++i) {
        if (i) line += ',';
        appendJsonString(line, effects.exports[i].c_str());
    }
    line += "],\"entering\":" + std::to_string(calc.entering);
    line += ",\"entryLen\":" + std::to_string(calc.entryLen);
    line += ",\"entryText\":";
    appendJsonString(line, calc.entryText.data());
    line += ",\"radix\":" + std::to_string(calc.radix);
    line += ",\"pendingOp\":" + std::to_string(calc.pendingOp);
    line += ",\"current\":";
    appendDouble(line, calc.current);
    line += ",\"accumulator\":";
    appendDouble(line, calc.accumulator);
    line += ",\"memory\":";
    appendDouble(line, calc.memory);
    line += ",\"cells\":[";
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        if (i) line += ',';
        line += std::to_string(calc.displayCells[i]);
    }
    line += "],\"display\":";
    appendJsonString(line, displayText().c_str());
    line += ",\"showBits\":" + std::to_string(calc.showBits);
    line += ",\"bitPattern\":" + std::to_string(calc.bitPattern);
    line += ",\"clipText\":";
    appendJsonString(line, calc.clipText.data());
    line += '}';
    return line;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zifferon-keys: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = false;
    bool paint = true;
    int arg = 1;
    for (; arg < argc; ++arg) {
        const std::string_view option = argv[arg];
        if (option.substr(0, 2) != "--") break;
        if (option == "--") {
            ++arg;
            break;
        }
        if (option == "--trace") {
            trace = true;
        } else if (option == "--no-paint") {
            paint = false;
        } else {
            return fail("unknown option '" + std::string(option) + "' (known: --trace, --no-paint, --)");
        }
    }

    // Keys come from the arguments when any follow the options, else from standard input until its end.
    std::string keys;
    if (arg < argc) {
        for (; arg < argc; ++arg) keys += argv[arg];
    } else {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) keys.append(buffer, got);
        if (std::ferror(stdin)) return fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }

    // The window's start-up with no clipboard: the shell then leaves calc.clipText as the engine and the
    // paints wrote it, and this tool reports the engine's requests themselves, so it takes them over.
    if (const char* reason = startShell(BackendEffects{})) return fail(reason);
    installHost(HostEffects{
        .beep = [] { ++effects.beeps; },
        .repaint = [] { ++effects.repaints; },
        .exportClipboard = [] { effects.exports.emplace_back(calc.clipText.data()); },
    });

    std::string out;
    for (unsigned char key : keys) {
        effects = KeyEffects{};
        handleKey(key);
        // As in the window when keys come one at a time: the paint a key asked for runs before the next key.
        if (paint && effects.repaints > 0) planPaint();
        if (trace) out += traceLine(key) + '\n';
    }
    if (!trace) out += readDisplay() + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
