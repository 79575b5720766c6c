// The window programs' command line: --help and --version, and the one help text both programs print.
#include <cstring>

#include "shell.h"
#include "version.h"

namespace zifferon {

namespace {

#define ZIFFERON_HELP_BODY                                                             \
    "Usage: zifferon [--help | --version]\n"                                           \
    "A calculator for programmers in decimal, hexadecimal, octal and binary: one\n"    \
    "small window that stays on top, worked with the mouse or the keyboard. Every\n"   \
    "other argument is ignored.\n"                                                     \
    "\n"                                                                               \
    "Keys:\n"                                                                          \
    "  0-9 a-f .    digits, the point       D H O B     decimal, hex, octal, binary\n" \
    "  + - * x /    arithmetic              = Return    evaluate\n"                    \
    "  & | ^        AND, OR, XOR            S           SHF: shift by a count\n"       \
    "  ~ < >        INV, <<, >>             _           change the sign\n"             \
    "  t r m        STO, RCL, SUM           Backspace   delete the last character\n"   \
    "  u            CE: clear the entry     Escape      CLR: clear the calculation\n"  \
    "  p            copy the display        Ctrl+C      copy it without commas\n"      \
    "  Ctrl+V, Shift+Insert: paste a number\n"                                         \
    "\n"                                                                               \
    "Options:\n"                                                                       \
    "  --help       print this help and exit\n"                                        \
    "  --version    print the version and exit\n"                                      \
    "\n"

constexpr char X11_HELP[] = ZIFFERON_HELP_BODY "More in zifferon(1): man zifferon\n";
constexpr char WINDOWS_HELP[] = ZIFFERON_HELP_BODY "More in README.md, beside zifferon.exe.\n";
// The joining works only while ZIFFERON_VERSION_STRING expands to a string literal.
constexpr char VERSION_TEXT[] = "zifferon " ZIFFERON_VERSION_STRING "\n";

#undef ZIFFERON_HELP_BODY

}  // namespace

// Starts at 1 because argv[0] is by convention the program's name. The arguments "x --version
// --help" give Version: x is passed over and the scan ends at the first match.
CommandLineAsk commandLineAsk(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // strcmp must not be given a null pointer, so a null entry ends the scan even before argc
        // is reached.
        if (argv[i] == nullptr) break;
        // Matches the whole argument, case included: "--HELP" and "--help=keys" are ignored.
        if (std::strcmp(argv[i], "--help") == 0) return CommandLineAsk::Help;
        if (std::strcmp(argv[i], "--version") == 0) return CommandLineAsk::Version;
    }
    return CommandLineAsk::OpenWindow;
}

const char* helpText(HelpFor program) {
    switch (program) {
    case HelpFor::X11: return X11_HELP;
    case HelpFor::Windows: return WINDOWS_HELP;
    }
    return X11_HELP;
}

const char* versionText() { return VERSION_TEXT; }

}  // namespace zifferon
