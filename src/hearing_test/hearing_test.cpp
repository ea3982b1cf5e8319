#include "core/sections.h"

namespace tonalvia {

// Placeholder until the hearing test lands: back to the main menu.
Section runHearingTest(Program&) { return Section::MainMenu; }

}  // namespace tonalvia
