// The engine's side of the host effects: each call makes one request, and does nothing when the host
// installed no handler for it. Internal to the engine.
#pragma once

namespace zifferon {

void requestBeep();
void requestRepaint();
void requestClipboardExport();

}  // namespace zifferon
