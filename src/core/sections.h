#pragma once
// The entry points of the program's parts. Each returns the section to enter next.
#include "core/program.h"

namespace tonalvia {

// Start-up: DRAW tables, graphics mode, cursor capture, settings file, start screen. Ends the
// program (throws ProgramEnd) when the settings file is missing, short or inconsistent.
void startUp(Program& p);
// Runs start-up, then the dispatch loop, until the program ends (ProgramEnd).
[[noreturn]] void runProgram(Program& p);
// The one way to run the program on a host: a console attached to it, the program run to its
// end, and the host's exit status (Host::finish, or Host::internalError on a fault).
int runProgramOn(Host& host);

Section mainMenu(Program& p);               // core/main_menu.cpp
Section runHearingTest(Program& p);         // hearing_test/
Section showImportantNotice(Program& p);    // info/
Section runFrequencyGenerator(Program& p);  // generator/
Section settingsMenu(Program& p);           // settings/

}  // namespace tonalvia
