// The information section: a page of text on how hearing of high tones declines with age, then
// a diagram of the audible range against age in which the user can place a test result.
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "core/age_diagram.h"
#include "core/big_text.h"
#include "core/sections.h"
#include "core/text_lines.h"

namespace tonalvia {

namespace {

// From the pen at (20, 20): the page's raised rectangle (20, 20)-(620, 460), then the embossed
// rule under the title at y = 85/86.
constexpr std::string_view noticeFrame =
    "c15 r600 c8 d440 l600 c15 u440 c8 bd 66 br1 r598 bu1 c15 l598";

// From the pen at (566, 350), where the lower curve ends: down the right edge, along the bottom
// and up the left edge of the diagram, so that with the lower curve it closes the solid area.
constexpr std::string_view audibleOutline = "c10 d 71 l430 u 300 ";

// The survey figures stand out in yellow whatever the colour scheme.
constexpr Number kYellow = 14;

// One pattern row of one-pixel stripes 10, 14, 10, 14, ...: the bytes hold colour bit 1, 2, 4
// and 8 of the eight pixels, so 85 = 01010101 puts the 4 into every second pixel.
const std::string bandTile{'\x00', '\xff', '\x55', '\xff'};

// Waits for a key that gives one character. Extended keys (the arrows, the function keys) come
// as two characters and are read and dropped, so they never turn a page.
void waitForCharacterKey(Console& pc) {
  while (pc.inKey().size() != 1) {
  }
}

void showNoticePage(Program& p) {
  Console& pc = p.pc;
  pc.clearScreen();
  pc.draw("s12");
  drawBigText(p, "H i n w e i s"_cp, 170, 76);
  pc.draw("s4");
  pc.resetPixel(20, 20);
  pc.draw(noticeFrame);

  const Number text = p.settings.textColour;
  // clang-format off
  printTextLines(p, {
      {8, 7, kYellow, "Nach einer Untersuchung der Universität Göttingen haben 16,7% der"_cp},
      {9, 7, kYellow, "15-24 jährigen Menschen eine Hörstörung. Der Anteil der Hörgeschä-"_cp},
      {10, 7, kYellow, "digten in der Altersgruppe von 25-44 Jahren beträgt aber nur 13.3% "_cp},
      {11, 7, kYellow, "(45-64 Jahre: 53.3%, 65-75 Jahre: 84.2%)"_cp},
      {13, 7, text, "Dieser Umstand ist mutmaßlich auf neuzeitliche Lebensgewohnheiten"_cp},
      {14, 7, text, "zurückzuführen. Unabhänig davon läßt die Empfänglichkeit des mensch-"_cp},
      {15, 7, text, "lichen Hörvermögens für hohe Töne mit zunehmendem Lebensalter stark"_cp},
      {16, 7, text, "nach. (von ca. 20000 Hz bei einem Säugling bis ca. 5000 Hz bei"_cp},
      {17, 7, text, "Menschen im letzten Lebensdrittel). Dieses Hörvermögen für hohe Freq-"_cp},
      {18, 7, text, "quenzen - welche bei diesem Test ermittelt wird - ist also altersab-"_cp},
      {19, 7, text, "hängig, kann aber auch auf eine Hörstörung hinweisen, wenn die ermit-"_cp},
      {20, 7, text, "telten Werte stark von der Altersnorm abweichen."_cp},
      {22, 7, text, "Das nun folgende Diagramm versucht dazu eine grobe Orientierung zu"_cp},
      {23, 7, text, "geben. Das Benennen genauer Zahlen verbietet sich aufgrund der Viel-"_cp},
      {24, 7, text, "zahl der Einflüße, welche das Leben jedes Menschen individuell prä-"_cp},
      {25, 7, text, "gen. Das Diagramm soll dazu dienen, Ihr Testergebnis grob einzuordnen."_cp},
      {26, 7, text, "Verläßlichere Aussagen erhält man insbesondere dadurch, daß man ver-"_cp},
      {27, 7, text, "schiedene Personen diesen Test passieren läßt und die Zahlen unter"_cp},
      {28, 7, text, "Berücksichtigung des Alters miteinander vergleicht."_cp},
  });
  // clang-format on
}

// The upper and lower limits of the audible range against age, each point joined to the one
// before it.
void drawAgeCurve(Console& pc, const std::vector<WorldPoint>& curve) {
  for (std::size_t i = 1; i < curve.size(); ++i)
    pc.drawLine(curve[i - 1].x, curve[i - 1].y, curve[i].x, curve[i].y, 10);
}

void showAgeDiagramPage(Program& p) {
  Console& pc = p.pc;
  pc.clearScreen();
  const Number text = p.settings.textColour;
  // clang-format off
  printTextLines(p, {
      {27, 7, text, "    HZ"_cp},
      {25, 7, text, "   2000"_cp},
      {23, 7, text, "   4000"_cp},
      {21, 7, text, "   6000"_cp},
      {19, 7, text, "   8000"_cp},
      {17, 6, text, "   10000"_cp},
      {15, 6, text, "   12000"_cp},
      {13, 6, text, "   14000"_cp},
      {11, 6, text, "   16000"_cp},
      {9, 6, text, "   18000"_cp},
      {7, 6, text, "   20000"_cp},
      {28, 1, text, "               ALTER  10    20    30    40    50    60    70    80    90"_cp},
      {3, 1, text, "    Dieses Diagramm verweist exemplarisch auf die abnehmende menschliche Hör-"_cp},
      {4, 1, text, "     fähigkeit bei hohen Tonfrequenzen mit zunehmendem Lebensalter. Somit"_cp},
      {5, 1, text, "       können Sie grob einordnen, ob Ihre Ergebnisse alterstypisch sind."_cp},
  });
  // clang-format on

  pc.fillBox(135, 103, 567, 421, 14);
  // After the text: printed cells are painted whole, so the frame must come later to stay intact.
  pc.resetPixel(20, 20);
  pc.draw(noticeFrame);

  const WorldWindow& w = kAgeDiagramWindow;
  pc.setWindow(static_cast<Number>(w.xMin), static_cast<Number>(w.yMin),
               static_cast<Number>(w.xMax), static_cast<Number>(w.yMax));
  drawAgeCurve(pc, lowerAgeCurve());
  drawAgeCurve(pc, upperAgeCurve());
  // The band's right and left ends, between the curves' end points and start points.
  pc.drawLine(8850, 4000, 8850, 3500, 10);
  pc.drawLine(2110, 9700, 2110, 10200, 10);
  pc.resetWindow();

  pc.resetPixel(566, 350);
  pc.draw(audibleOutline);
  pc.paint(200, 300, 10, 10);
  pc.paintTile(300, 200, bandTile, 10);

  // The grid comes after the fills so that its lines run unbroken through all three areas. The
  // horizontal lines start left of the area as ticks towards the frequency labels, the vertical
  // ones end below it as ticks towards the age labels.
  for (Number y = 102; y < 430; y += 32) pc.drawLine(108, y, 566, y, 8);
  for (Number x = 135; x < 580; x += 48) pc.drawLine(x, 102, x, 430, 8);

  pc.draw("s8");
  drawBigText(p, "hörbarer Bereich"_cp, 170, 395);
  pc.draw("s4");
}

}  // namespace

Section showImportantNotice(Program& p) {
  showNoticePage(p);
  waitForCharacterKey(p.pc);
  showAgeDiagramPage(p);
  waitForCharacterKey(p.pc);
  return Section::MainMenu;
}

}  // namespace tonalvia
