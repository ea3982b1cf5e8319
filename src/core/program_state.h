#pragma once
// The program-wide state: everything that lives for the whole run, in one place.
#include <map>
#include <string>
#include <vector>

#include "console/console.h"

namespace tonalvia {

// The settings record, in file order.
struct Settings {
  Number parameterTwo = 0;  // length of each sweep tone, clock ticks
  Number parameterOne = 0;  // decrement of the sweep frequency per step, Hz
  Number textColour = 0;
  Number sensitivity = 0;  // largest accepted population deviation, Hz
  Number titleColour = 0;
  Number spareColour = 0;
  Number accentColour = 0;
  Number lineLengthSum = 0;  // check value: total length of the four donor lines
  std::string donorLine1, donorLine2, donorLine3, donorLine4;  // code page 437 bytes
};

// The sections of the program. Each section function returns the one to enter next; one loop
// dispatches, so going back to the main menu never nests a call.
enum class Section { MainMenu, HearingTest, ImportantNotice, FrequencyGenerator, SettingsMenu };

struct Program {
  explicit Program(Console& console) : pc(console) {}

  Console& pc;
  Settings settings;

  // Start-up constants.
  Number backgroundColour = 7;
  Number progressFillColour = 14;
  Number boxEdgeColour = 14;
  Number cursorStep = 16;

  // The menu cursor, shared by the three cursor screens so it keeps its place between them.
  Image menuCursor;
  Number cursorX = 311;
  Number cursorY = 235;

  // DRAW strings built at start-up. A character maps to the strings that draw it, in order.
  std::map<unsigned char, std::vector<std::string>> glyphTable;
  std::string keyCapUp, keyCapDown, keyCapRight, keyCapLeft, keyCapBlank;

  // The frequency generator's acceleration memory, kept from one visit to the next.
  Number stepIncrement = 0;
  Number lastIncrement = 0;
};

}  // namespace tonalvia
