#include "host.h"
#include "effects.h"

namespace zifferon {

namespace {
HostEffects host;
}

void installHost(const HostEffects& effects) { host = effects; }

void requestBeep() {
    if (host.beep) host.beep();
}

void requestRepaint() {
    if (host.repaint) host.repaint();
}

void requestClipboardExport() {
    if (host.exportClipboard) host.exportClipboard();
}

}  // namespace zifferon
