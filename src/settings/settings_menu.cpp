#include "core/sections.h"

namespace tonalvia {

// Placeholder until the settings section lands: back to the main menu.
Section settingsMenu(Program&) { return Section::MainMenu; }

}  // namespace tonalvia
