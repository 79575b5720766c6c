/*
 * Holds the single state record; resetting assigns a freshly default-initialised one.
 */
#include "calc_state.h"

namespace zifferon {

CalcState calc;

void resetCalc() { calc = CalcState{}; }

}  // namespace zifferon
