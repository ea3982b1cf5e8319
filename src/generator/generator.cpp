#include "core/sections.h"

namespace tonalvia {

// Placeholder until the frequency generator lands: back to the main menu.
Section runFrequencyGenerator(Program&) { return Section::MainMenu; }

}  // namespace tonalvia
