#include "console/cp437.h"
#include "core/big_text.h"
#include "core/dialog_frames.h"
#include "core/text_lines.h"
#include "sections/settings/settings_screens.h"

namespace tonalvia {

void infoScreen(Program& p) {
  Console& pc = p.pc;
  pc.clearScreen();
  drawDialogFrame(p);
  // DRAW scale 4 is the font's own size: s8 doubles it, s12 triples it.
  pc.draw("s8");
  drawBigText(p, "Tonalvia", 230, 94);
  pc.draw("s12");
  drawBigText(p, "Talwiesen", 160, 210);
  pc.draw("s4");
  drawBigText(p, "- Datenschutz -", 235, 260);
  drawBigText(p, "- personalberatung -", 205, 285);
  pc.draw("s4");
  drawBigText(p, "- software -", 250, 310);
  // Back to the plain state for whatever is drawn next: normal size, no rotation.
  pc.draw("s4");
  pc.draw("ta0 s4");
  const Number title = p.settings.titleColour;
  printTextLines(p, {{22, 22, title, "Programm: Jürgen Albrecht"_cp},
                     {23, 22, title, "(c) 2026 Talwiesen GmbH, freie Software (GPL)"_cp}});
  // The frame, then the key bar's edges a third time, last of all: on top of everything else the
  // screen drew.
  drawDialogFrame(p);
  drawDialogInputBar(pc);
  pc.locate(27, 32);
  // Only ENTER matters here; whatever was typed before it is echoed and dropped.
  pc.inputNumber("zurück (ENTER)"_cp);
  pc.setColor(p.settings.textColour);
}

}  // namespace tonalvia
