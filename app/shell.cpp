/*
 * Connects a backend's effects to the engine at start-up, then passes key codes on to it.
 */
#include "shell.h"

#include "clipboard_export.h"
#include "engine.h"
#include "host.h"
#include "paint.h"

namespace zifferon {

const char* startShell(const BackendEffects& effects) {
    if (pictureLoader) {
        // A failure returns before this call installs the clipboard or the host.
        if (const char* reason = pictureLoader()) return reason;
    }
    buildGlyphOffsets();
    installClipboard(effects.putOnClipboard);
    installHost(HostEffects{.beep = effects.beep, .repaint = effects.markForPaint, .exportClipboard = copyShownText});
    return nullptr;
}

void typeKey(std::uint16_t code) { handleKey(code); }

}  // namespace zifferon
