#include "core/dialog_frames.h"

#include "core/relief.h"

namespace tonalvia {

namespace {

void drawFrameAndHeadlineWell(Console& pc) {
  drawRelief(pc, 70, 40, 560, 380, kRaised);   // the dialog's frame, rows 4-23
  drawRelief(pc, 100, 55, 530, 102, kSunken);  // the well behind rows 5 and 6
}

}  // namespace

void drawDialogInputBar(Console& pc) {
  drawRelief(pc, 170, 410, 470, 435, kRaised);  // around row 27, columns 23-58
}

void drawDialogFrame(Program& p) {
  drawFrameAndHeadlineWell(p.pc);
  drawDialogInputBar(p.pc);
}

void drawDialogFrameWithField(Program& p) {
  drawFrameAndHeadlineWell(p.pc);
  drawRelief(p.pc, 100, 330, 530, 357, kSunken);  // the well behind row 22
  drawDialogInputBar(p.pc);
}

}  // namespace tonalvia
