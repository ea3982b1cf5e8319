#include "program/run_program.h"

#include <exception>

#include "core/sections.h"

namespace tonalvia {

namespace {

Section enter(Program& p, Section s) {
  switch (s) {
    case Section::MainMenu:
      return mainMenu(p);
    case Section::HearingTest:
      return runHearingTest(p);
    case Section::ImportantNotice:
      return showImportantNotice(p);
    case Section::FrequencyGenerator:
      return runFrequencyGenerator(p);
    case Section::SettingsMenu:
      return settingsMenu(p);
  }
  return Section::MainMenu;
}

}  // namespace

void runProgram(Program& p) {
  startUp(p);
  // Every section ends by entering the main menu again; as a return to this loop, so a user who
  // goes back and forth all day never grows the stack.
  Section next = Section::MainMenu;
  for (;;) next = enter(p, next);
}

int runProgramOn(Host& host) {
  Console pc(host);
  Program program(pc);
  try {
    runProgram(program);
  } catch (const ProgramEnd& end) {
    return host.finish(end);
  } catch (const std::exception& e) {
    return host.internalError(e);
  }
}

}  // namespace tonalvia
