#pragma once
// The entry points of the program's parts. Each returns the section to enter next; the dispatch
// loop that enters them is the program's (program/run_program.h), above core and the sections.
#include "core/program_state.h"

namespace tonalvia {

// Start-up: DRAW tables, graphics mode, cursor capture, settings file, start screen. Ends the
// program (throws ProgramEnd) when the settings file is missing, short or inconsistent.
void startUp(Program& p);

Section mainMenu(Program& p);               // core/main_menu.cpp
Section runHearingTest(Program& p);         // hearing_test/
Section showImportantNotice(Program& p);    // info/
Section runFrequencyGenerator(Program& p);  // generator/
Section settingsMenu(Program& p);           // settings/

}  // namespace tonalvia
