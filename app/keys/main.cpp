// zifferon-keys: drives the calculator engine with key codes, one byte one code, and prints what the
// display shows, or with --trace the whole state after every key. After each key that asked for a paint it
// makes the window's paint plan, which does to the state what a paint does, so the lamps' digits reach
// clipText exactly when they would on screen; it draws no picture and opens no display. Keys are worked as
// their bytes arrive and every line is written as it is made, so a pipe of any length runs in the same small
// memory; a write that fails ends the program.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calc_state.h"
#include "engine.h"
#include "host.h"
#include "literal.h"
#include "shell.h"
#include "version.h"

namespace {

using namespace zifferon;

constexpr std::string_view KNOWN_OPTIONS = "--trace, --no-paint, --plain, --help, -h, --version, --";

constexpr std::string_view HELP_TEXT =
    "Usage: zifferon-keys [OPTION]... [--] [KEYS]...\n"
    "Work the Zifferon calculator with keys, one byte one key, and print its display.\n"
    "The keys are the arguments, joined, or else standard input up to its end. On a\n"
    "terminal the display is printed after every line, as the keys go on.\n"
    "\n"
    "  --trace     print the whole state as one JSON line after every key\n"
    "  --no-paint  leave out the paint after each key (where binary mode writes its\n"
    "              digits into the clipboard text)\n"
    "  --plain     print the display without grouping commas (0xFFFFFFFF, 1234567.5)\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          end the options: every argument after it is keys\n"
    "\n"
    "A newline evaluates, as = does. The keys are listed in zifferon-keys(1).\n"
    "\n"
    "Exit status: 0 done; 1 the output could not be written; 2 an unknown option,\n"
    "or standard input could not be read.\n";

struct KeyEffects {
    int beeps = 0;
    int repaints = 0;
    std::vector<std::string> exports;
};

KeyEffects effects;

// The output is gathered in out and written out at least every FLUSH_SIZE bytes, before the program waits
// for more input, and at the end; any write that fails ends the program with 1.
constexpr std::size_t FLUSH_SIZE = 64 * 1024;
std::string out;

[[noreturn]] void cannotWrite(int error) {
    std::fprintf(stderr, "zifferon-keys: cannot write standard output: %s\n", std::strerror(error));
    std::exit(1);
}

void flushOutput() {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t wrote = write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            cannotWrite(errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    out.clear();
}

[[noreturn]] void fail(std::string_view message) {
    std::fprintf(stderr, "zifferon-keys: %.*s\n", static_cast<int>(message.size()), message.data());
    std::exit(2);
}

void appendJsonString(std::string& line, const char* text) {
    line += '"';
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            line += '\\';
            line += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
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
    std::snprintf(text, sizeof text, "%a", value);
    appendJsonString(line, text);
}

void appendNumber(std::string& line, long long value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    line.append(text, end);
}

std::string displayText() {
    std::string text;
    for (std::uint8_t cell : calc.displayCells) text += GLYPH_CHARS[cell / GLYPH_PITCH];
    return text;
}

// The display as a person reads it: the lamps as 32 digits, or the cells without their leading blanks;
// plain drops the grouping commas.
void appendDisplay(std::string& line, bool plain) {
    std::string text;
    if (calc.showBits) {
        for (int i = 31; i >= 0; --i) text += (calc.bitPattern >> i & 1u) ? '1' : '0';
    } else {
        text = displayText();
        const std::size_t first = text.find_first_not_of(' ');
        text.erase(0, first == std::string::npos ? text.size() : first);
    }
    if (plain) {
        std::array<char, CLIP_SIZE> literal;
        cleanLiteral(text.c_str(), literal);
        text = literal.data();
    }
    line += text;
    line += '\n';
}

void appendTraceLine(std::string& line, unsigned char key) {
    line += "{\"key\":";
    appendNumber(line, key);
    line += ",\"beeps\":";
    appendNumber(line, effects.beeps);
    line += ",\"repaints\":";
    appendNumber(line, effects.repaints);
    line += ",\"exports\":[";
    for (std::size_t i = 0; i < effects.exports.size(); ++i) {
        if (i) line += ',';
        appendJsonString(line, effects.exports[i].c_str());
    }
    line += "],\"entering\":";
    appendNumber(line, calc.entering);
    line += ",\"entryLen\":";
    appendNumber(line, calc.entryLen);
    line += ",\"entryText\":";
    appendJsonString(line, calc.entryText.data());
    line += ",\"radix\":";
    appendNumber(line, calc.radix);
    line += ",\"pendingOp\":";
    appendNumber(line, calc.pendingOp);
    line += ",\"current\":";
    appendDouble(line, calc.current);
    line += ",\"accumulator\":";
    appendDouble(line, calc.accumulator);
    line += ",\"memory\":";
    appendDouble(line, calc.memory);
    line += ",\"cells\":[";
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        if (i) line += ',';
        appendNumber(line, calc.displayCells[i]);
    }
    line += "],\"display\":";
    appendJsonString(line, displayText().c_str());
    line += ",\"showBits\":";
    appendNumber(line, calc.showBits);
    line += ",\"bitPattern\":";
    appendNumber(line, calc.bitPattern);
    line += ",\"clipText\":";
    appendJsonString(line, calc.clipText.data());
    line += "}\n";
}

struct Options {
    bool trace = false;
    bool paint = true;
    bool plain = false;
    bool interactive = false;  // standard input is a terminal: the display after every line
};

// Works one key and adds what it prints to the output.
void workKey(const Options& options, unsigned char key) {
    effects.beeps = 0;
    effects.repaints = 0;
    effects.exports.clear();
    handleKey(key);
    // As in the window when keys come one at a time, the paint a key asked for runs before the next key.
    if (options.paint && effects.repaints > 0) planPaint();
    if (options.trace) {
        appendTraceLine(out, key);
    } else if (options.interactive && key == '\n') {
        appendDisplay(out, options.plain);
    }
    if (out.size() >= FLUSH_SIZE) flushOutput();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int arg = 1;
    // The options come before the keys and are taken in their order: the first --help, --version or
    // unknown option decides, whatever follows it.
    for (; arg < argc; ++arg) {
        const std::string_view option = argv[arg];
        if (option == "-h" || option == "--help") {
            out += HELP_TEXT;
            flushOutput();
            return 0;
        }
        if (option.substr(0, 2) != "--") break;
        if (option == "--") {
            ++arg;
            break;
        }
        if (option == "--trace") {
            options.trace = true;
        } else if (option == "--no-paint") {
            options.paint = false;
        } else if (option == "--plain") {
            options.plain = true;
        } else if (option == "--version") {
            out += "zifferon-keys ";
            out += VERSION;
            out += '\n';
            flushOutput();
            return 0;
        } else {
            fail("unknown option '" + std::string(option) + "' (known: " + std::string(KNOWN_OPTIONS) + ")");
        }
    }

    // The window's start-up with no clipboard: the shell then leaves calc.clipText as the engine and the
    // paints wrote it, and this tool reports the engine's requests themselves, so it takes them over.
    if (const char* reason = startShell(BackendEffects{})) {
        std::fprintf(stderr, "zifferon-keys: %s\n", reason);
        return 1;
    }
    installHost(HostEffects{
        .beep = [] { ++effects.beeps; },
        .repaint = [] { ++effects.repaints; },
        .exportClipboard = [] { effects.exports.emplace_back(calc.clipText.data()); },
    });

    out.reserve(2 * FLUSH_SIZE);
    // Without --trace the display is the output: after the last key, and on a terminal after every line,
    // where a last line without its newline gets it at the end of input too.
    bool displayOwed = !options.trace;
    // Keys come from the arguments when any follow the options, else from standard input until its end.
    if (arg < argc) {
        for (; arg < argc; ++arg) {
            for (const char* key = argv[arg]; *key; ++key) workKey(options, static_cast<unsigned char>(*key));
        }
    } else {
        options.interactive = isatty(STDIN_FILENO) == 1;
        static char buffer[FLUSH_SIZE];
        bool lineOpen = false;
        for (;;) {
            // Whatever the keys so far printed goes out before the program waits for more of them.
            flushOutput();
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                fail(std::string("cannot read standard input: ") + std::strerror(errno));
            }
            for (ssize_t i = 0; i < got; ++i) workKey(options, static_cast<unsigned char>(buffer[i]));
            lineOpen = buffer[got - 1] != '\n';
        }
        if (options.interactive) displayOwed = displayOwed && lineOpen;
    }
    if (displayOwed) appendDisplay(out, options.plain);
    flushOutput();
    return 0;
}
