#pragma once
// The program as a whole: start-up, then the sections one after the other, on a host.
#include "console/host.h"
#include "core/program_state.h"

namespace tonalvia {

// Runs start-up, then the dispatch loop, until the program ends (ProgramEnd).
[[noreturn]] void runProgram(Program& p);
// The one way to run the program on a host: a console attached to it, the program run to its
// end, and the host's exit status (Host::finish, or Host::internalError on a fault).
int runProgramOn(Host& host);

}  // namespace tonalvia
