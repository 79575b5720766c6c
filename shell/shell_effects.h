// The front end's effects as startShell took them, and the one place where the engine's requests reach them.
// While a paste types its keys it holds the engine's requests back: beeps are counted, repaints and copies
// dropped, and the paste then asks for its one beep or its one paint itself.
#pragma once

#include "shell.h"

namespace zifferon {

const BackendEffects& backendEffects();

// From now on the engine's requests are held back.
void holdEngineEffects();
// Ends the hold; the number of beeps the engine asked for during it.
int releaseEngineEffects();

}  // namespace zifferon
