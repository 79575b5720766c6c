// The effects the engine asks of its host, and nothing else. The host installs its handlers once; an effect
// with no handler installed is simply not carried out. Each request is made at the moment the key needs it,
// once per occurrence.
#pragma once

namespace zifferon {

struct HostEffects {
    void (*beep)() = nullptr;             // a key was refused: sound the bell now
    void (*repaint)() = nullptr;          // the display changed: mark the window for a later paint
    void (*exportClipboard)() = nullptr;  // the copy key: put calc.clipText on the clipboard
};

void installHost(const HostEffects& effects);

}  // namespace zifferon
