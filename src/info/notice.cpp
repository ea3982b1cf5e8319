#include "core/sections.h"

namespace tonalvia {

// Placeholder until the information pages land: back to the main menu.
Section showImportantNotice(Program&) { return Section::MainMenu; }

}  // namespace tonalvia
