#include "core/dialog_frames.h"

namespace tonalvia {

namespace {

// Relief colours: light falls from the top left, so raised shapes are white there and dark grey
// at the bottom and right; sunken shapes the other way round.
constexpr Number kLit = 15;
constexpr Number kShaded = 8;

// One shape as four lines: top (left to right), left (top to bottom), bottom (left to right),
// right (bottom to top). Lines include their end points, so the later line of each meeting pair
// owns the corner: bottom-left and top-right end up in the bottom/right colour. The order is
// part of the look and must not be "simplified" into drawBox.
void drawRelief(Console& pc, Number x1, Number y1, Number x2, Number y2, Number topLeft,
                Number bottomRight) {
  pc.drawLine(x1, y1, x2, y1, topLeft);
  pc.drawLine(x1, y1, x1, y2, topLeft);
  pc.drawLine(x1, y2, x2, y2, bottomRight);
  pc.drawLine(x2, y2, x2, y1, bottomRight);
}

void drawFrameAndHeadlineWell(Console& pc) {
  drawRelief(pc, 70, 40, 560, 380, kLit, kShaded);   // the dialog's raised frame, rows 4-23
  drawRelief(pc, 100, 55, 530, 102, kShaded, kLit);  // sunken well behind rows 5 and 6
}

void drawInputBar(Console& pc) {
  drawRelief(pc, 170, 410, 470, 435, kLit, kShaded);  // raised bar around row 27, cols 23-58
}

}  // namespace

void drawDialogFrame(Program& p) {
  drawFrameAndHeadlineWell(p.pc);
  drawInputBar(p.pc);
}

void drawDialogFrameWithField(Program& p) {
  drawFrameAndHeadlineWell(p.pc);
  drawRelief(p.pc, 100, 330, 530, 357, kShaded, kLit);  // sunken well behind row 22
  drawInputBar(p.pc);
}

}  // namespace tonalvia
