// Plays a behaviour case on a real window through its level's driver (case_driver.h) and checks it as a
// person would: the window's picture against the face with the expected line or lamps (told as differing
// cells and lamps), the clipboard in each form, and the bells rung. The caller starts and ends the program.
#pragma once

#include "behaviour_cases.h"
#include "case_driver.h"

namespace zifferon::cases {

// Runs the case's actions through the driver and checks what follows with gtest's EXPECTs.
void playAndCheck(CaseDriver& driver, const BehaviourCase& row);

}  // namespace zifferon::cases
