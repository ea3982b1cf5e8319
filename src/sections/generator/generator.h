#pragma once
#include "core/program_state.h"

namespace tonalvia {

// The generator's timer handler (every 0.1 s while the generator runs): the acceleration rule of
// the right and left arrows. Reads and writes only stepIncrement and lastIncrement.
void generatorTick(Program& p);

}  // namespace tonalvia
