#include "shell.h"

#include "calc_state.h"
#include "clipboard_export.h"
#include "engine.h"
#include "host.h"
#include "paint.h"
#include "paste.h"
#include "version.h"

namespace zifferon {

namespace {

// The version in every program's binary, for `strings` and bug reports; the windows never show it.
[[gnu::used]] constexpr char VERSION_MARK[] = "Zifferon " ZIFFERON_VERSION_STRING;

// The engine's effects as startShell installed them; a paste holds them back and then hands them on.
HostEffects engineHost;

}  // namespace

const char* startShell(const BackendEffects& effects) {
    if (pictureLoader) {
        if (const char* reason = pictureLoader()) return reason;
    }
    buildGlyphOffsets();
    installClipboard(effects.putOnClipboard);
    engineHost = HostEffects{.beep = effects.beep, .repaint = effects.markForPaint, .exportClipboard = copyShownText};
    installHost(engineHost);
    return nullptr;
}

void typeKey(std::uint16_t code) { handleKey(code); }

void pasteText(const char* text, std::size_t length) { applyPaste(pasteKeys(text, length, calc.radix), engineHost); }

}  // namespace zifferon
