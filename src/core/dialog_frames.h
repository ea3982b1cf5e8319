#pragma once
#include "core/program_state.h"

namespace tonalvia {

// The settings screens' raised frame, sunken headline well and raised input bar.
void drawDialogFrame(Program& p);
// The same with the sunken field well behind row 22.
void drawDialogFrameWithField(Program& p);
// The input bar alone: its edges once more, over whatever the screen drew on them.
void drawDialogInputBar(Console& pc);

}  // namespace tonalvia
