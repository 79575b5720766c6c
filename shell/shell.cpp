#include "shell.h"

#include <cstring>

#include "announcement.h"
#include "calc_state.h"
#include "clipboard_export.h"
#include "engine.h"
#include "host.h"
#include "literal.h"
#include "paint.h"
#include "paste.h"
#include "shell_effects.h"
#include "version.h"

namespace zifferon {

const char VERSION[] = ZIFFERON_VERSION_STRING;

static_assert(sizeof(CalculatorState{}.entryText) == ENTRY_SIZE);
static_assert(sizeof(CalculatorState{}.displayCells) == DISPLAY_CELLS);
static_assert(sizeof(CalculatorState{}.clipText) == CLIP_SIZE && sizeof(DisplayText{}.text) == CLIP_SIZE);

namespace {

// The version in every program's binary, for `strings` and bug reports; the windows never show it.
[[gnu::used]] constexpr char VERSION_MARK[] = "Zifferon " ZIFFERON_VERSION_STRING;

BackendEffects effects;
void (*frontEndBeep)() = nullptr;
bool holding = false;
int heldBeeps = 0;

// Every beep the shell sounds refuses the user's last action, whoever asks for it.
void beepHeard() {
    noteRefused();
    if (frontEndBeep) frontEndBeep();
}

void beepRequested() {
    if (holding) {
        ++heldBeeps;
    } else if (effects.beep) {
        effects.beep();
    }
}

// A repaint requested during a hold is dropped, not queued, so whoever holds the effects must ask
// for one afterwards.
void repaintRequested() {
    if (!holding && effects.repaint) effects.repaint();
}

void exportRequested() {
    if (holding) return;
    noteCopied();
    copyShownText();
}

}  // namespace

const BackendEffects& backendEffects() { return effects; }

// Holds do not nest: there is one flag, and a second call would reset the count of the first.
void holdEngineEffects() {
    holding = true;
    heldBeeps = 0;
}

int releaseEngineEffects() {
    holding = false;
    return heldBeeps;
}

const char* startShell(const BackendEffects& backend) {
    buildGlyphOffsets();
    effects = backend;
    frontEndBeep = backend.beep;
    effects.beep = beepHeard;
    holding = false;
    installHost(HostEffects{.beep = beepRequested, .repaint = repaintRequested, .exportClipboard = exportRequested});
    resetAnnouncements();
    return nullptr;
}

void typeKey(std::uint16_t code) {
    noteKey(code);
    handleKey(code);
}

void pasteText(const char* text, std::size_t length) {
    notePaste();
    // "12\0 34" is refused whole on every platform, never read as the 12 in front of the NUL: a C string's
    // end inside a clipboard's text is not where the person's text ends.
    if (length > 0 && std::memchr(text, '\0', length) != nullptr) {
        refusePaste();
        return;
    }
    applyPaste(pasteKeys(text, length, calc.radix));
}

void refusePaste() {
    notePaste();
    applyPaste(PasteKeys{});
}

void refuseCopy() {
    if (effects.beep) effects.beep();
}

DisplayText displayText(bool plain) {
    DisplayText shown;
    if (calc.showBits) {
        for (int i = 0; i < 32; ++i)
            shown.text[static_cast<std::size_t>(i)] = (calc.bitPattern >> (31 - i) & 1u) ? '1' : '0';
        shown.length = 32;
        return shown;
    }
    std::array<char, CLIP_SIZE> line{};
    std::size_t length = 0;
    for (const std::uint8_t cell : calc.displayCells) {
        const char c = GLYPH_CHARS[cell / GLYPH_PITCH];
        if (length > 0 || c != ' ') line[length++] = c;
    }
    if (plain) {
        cleanLiteral(line.data(), shown.text);
    } else {
        std::memcpy(shown.text.data(), line.data(), length + 1);
    }
    shown.length = std::strlen(shown.text.data());
    return shown;
}

CalculatorState calculatorState() {
    CalculatorState state{};
    state.entering = calc.entering;
    state.entryLength = calc.entryLen;
    state.radix = calc.radix;
    state.pendingOperator = calc.pendingOp;
    state.showBits = calc.showBits;
    state.entryText = calc.entryText;
    state.current = calc.current;
    state.accumulator = calc.accumulator;
    state.memory = calc.memory;
    state.displayCells = calc.displayCells;
    for (int i = 0; i < DISPLAY_CELLS; ++i) {
        state.displayLine[static_cast<std::size_t>(i)] =
            GLYPH_CHARS[calc.displayCells[static_cast<std::size_t>(i)] / GLYPH_PITCH];
    }
    state.bitPattern = calc.bitPattern;
    state.clipText = calc.clipText;
    return state;
}

}  // namespace zifferon
