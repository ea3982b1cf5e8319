#include "core/relief.h"

namespace tonalvia {

void drawRelief(Console& pc, Number x1, Number y1, Number x2, Number y2, Edges edges) {
  pc.drawLine(x1, y1, x2, y1, edges.topLeft);
  pc.drawLine(x1, y1, x1, y2, edges.topLeft);
  pc.drawLine(x1, y2, x2, y2, edges.bottomRight);
  pc.drawLine(x2, y2, x2, y1, edges.bottomRight);
}

}  // namespace tonalvia
