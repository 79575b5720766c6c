// zifferon-keys: works the calculator with key codes, one byte one code, and prints what the display shows,
// or with --trace the whole state after every key. After each key that asked for a paint it makes the
// window's paint plan, which does to the state what a paint does, so the lamps' digits reach the copied text
// exactly when they would on screen; it draws no picture and opens no display. Keys are worked as their bytes
// arrive and every line is written as it is made, so a pipe of any length runs in the same small memory; a
// write that fails ends the program.
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "shell.h"
#include "trace.h"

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
#ifdef _WIN32
    // Windows has no man pages; the README is installed beside the program.
    "A newline evaluates, as = does. The keys are listed in README.md, beside this\n"
    "program.\n"
#else
    "A newline evaluates, as = does. The keys are listed in zifferon-keys(1).\n"
#endif
    "\n"
    "Exit status: 0 done; 1 the output could not be written; 2 an unknown option,\n"
    "or standard input could not be read.\n";

KeyRequests requests;

// The output is gathered in out and written out at least every FLUSH_SIZE bytes, before the program waits
// for more input, and at the end; any write that fails ends the program with 1. A reader that closes the
// pipe ends it by SIGPIPE before that, as it ends other filters: `zifferon-keys ... | head` stays quiet.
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

// The display as a person reads it: the lamps as 32 digits, or the cells without their leading blanks;
// plain drops the grouping commas.
void appendDisplay(std::string& line, bool plain) {
    const DisplayText shown = displayText(plain);
    line.append(shown.text.data(), shown.length);
    line += '\n';
}

struct Options {
    bool trace = false;
    bool paint = true;
    bool plain = false;
    bool interactive = false;  // standard input is a terminal: the display after every line
};

// Works one key and adds what it prints to the output.
void workKey(const Options& options, unsigned char key) {
    requests.beeps = 0;
    requests.repaints = 0;
    requests.copies.clear();
    typeKey(key);
    // As in the window when keys come one at a time, the paint a key asked for runs before the next key.
    if (options.paint && requests.repaints > 0) planPaint();
    if (options.trace) {
        appendTraceLine(out, key, requests, calculatorState());
    } else if (options.interactive && key == '\n') {
        appendDisplay(out, options.plain);
    }
    if (out.size() >= FLUSH_SIZE) flushOutput();
}

// A terminal's cursor and function keys send escape sequences, ESC [ parameters final or ESC O final;
// each is one key that does nothing, so an arrow typed by mistake does not clear the calculation (ESC) and
// then work the letters of its sequence. A lone Escape is still CLR. Only a terminal's input is read so:
// piped bytes are keys one by one, as documented.
class TerminalInput {
public:
    void work(const Options& options, const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) take(options, static_cast<unsigned char>(bytes[i]));
        // A terminal sends a sequence in one piece: an Escape that ends what it handed over stands alone.
        if (state_ == State::Escape) {
            state_ = State::Keys;
            workKey(options, ESCAPE);
        }
    }

private:
    static constexpr unsigned char ESCAPE = 27;
    enum class State : std::uint8_t { Keys, Escape, Csi, Ss3 };

    void take(const Options& options, unsigned char byte) {
        switch (state_) {
        case State::Keys:
            if (byte == ESCAPE) {
                state_ = State::Escape;
            } else {
                workKey(options, byte);
            }
            return;
        case State::Escape:
            if (byte == '[') {
                state_ = State::Csi;
            } else if (byte == 'O') {
                state_ = State::Ss3;
            } else {
                // Escape and then another key: CLR, and that key as itself (another Escape waits again).
                state_ = State::Keys;
                workKey(options, ESCAPE);
                take(options, byte);
            }
            return;
        case State::Csi:
            if (byte >= 0x20 && byte <= 0x3F) return;  // parameter and intermediate bytes
            state_ = State::Keys;
            // The final byte ends the sequence; anything else breaks it off and is a key of its own.
            if (byte < 0x40 || byte > 0x7E) take(options, byte);
            return;
        case State::Ss3:
            state_ = State::Keys;
            if (byte >= 0x40 && byte <= 0x7E) return;
            // Escape, O and then no final byte: the keys typed were CLR and OCT.
            workKey(options, ESCAPE);
            workKey(options, 'O');
            take(options, byte);
            return;
        }
    }

    State state_ = State::Keys;
};

int run(int argc, char** argv) {
#ifdef _WIN32
    // Windows' C runtime opens both in text mode, where CR LF reads as one key and 0x1A ends the input:
    // bytes go in and out unchanged, as on Linux. A console keeps its own text mode, so that Return gives
    // the one newline it gives on a Linux terminal and Ctrl+Z then Return ends the input.
    if (!_isatty(_fileno(stdin))) _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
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

    // Without its paints the copies carry the text as the last paint left it, as the calculator itself
    // keeps it, so that --trace shows when the lamps' digits are written.
    if (const char* reason = startShell(BackendEffects{
            .beep = [] { ++requests.beeps; },
            .repaint = [] { ++requests.repaints; },
            .putOnClipboard = [](const char* text, std::size_t length) { requests.copies.emplace_back(text, length); },
            .copyAsLastPainted = !options.paint,
        })) {
        std::fprintf(stderr, "zifferon-keys: %s\n", reason);
        return 1;
    }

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
        // Any non-zero value is a terminal: Windows' C runtime does not return 1 for a console.
        options.interactive = isatty(STDIN_FILENO) != 0;
        static char buffer[FLUSH_SIZE];
        TerminalInput terminal;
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
            if (options.interactive) {
                terminal.work(options, buffer, static_cast<std::size_t>(got));
            } else {
                for (ssize_t i = 0; i < got; ++i) workKey(options, static_cast<unsigned char>(buffer[i]));
            }
            lineOpen = buffer[got - 1] != '\n';
        }
        if (options.interactive) displayOwed = displayOwed && lineOpen;
    }
    if (displayOwed) appendDisplay(out, options.plain);
    flushOutput();
    return 0;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its arguments as UTF-16: they reach the code above as UTF-8, the bytes Linux
// hands zifferon-keys for the same text, never through the ANSI code page, whose best fit would make the
// fullwidth "\uFF11\uFF12" the keys "12".
int wmain(int argc, wchar_t** wideArgs) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wideArgs[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wideArgs[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(std::strlen(arg.c_str()));
        args.push_back(std::move(arg));
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
