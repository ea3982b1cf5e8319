#include "sections/hearing_test/result_screens.h"

#include "console/cp437.h"
#include "core/menu_cursor.h"
#include "core/relief.h"
#include "core/text_lines.h"
#include "sections/hearing_test/test_record.h"

namespace tonalvia {

namespace {

// The cursor rows of the two buttons: the image covers rows 331-353 of "1  neuer Test" and
// 363-385 of "9  Hauptmenü", both on the main menu's 16-pixel lattice.
struct ResultItem {
  char digit;
  Number enterY;
  ResultChoice choice;
};
constexpr ResultItem kResultItems[] = {
    {'1', 331, ResultChoice::NewTest},
    {'9', 363, ResultChoice::MainMenu},
};

}  // namespace

void discardPendingKeys(Console& pc) {
  pc.discardKeys();
}

void evaluateTest(Program& p, const PassFrequencies& passFrequency) {
  p.pc.clearScreen();
  const Evaluation e = evaluateFrequencies(passFrequency, p.settings.sensitivity);
  if (e.accepted) {
    resultScreen(p, e.meanFrequency);
  } else {
    spreadTooLargeScreen(p, e.populationDeviation);
  }
  p.pc.reportTestResult(evaluatedRecord(p.settings, passFrequency, e));
}

void resultScreen(Program& p, Number meanFrequency) {
  Console& pc = p.pc;
  const Settings& s = p.settings;
  pc.clearScreen();
  printTextLines(
      p, {
             {5, 13, s.titleColour, "                      ERGEBNIS:"_cp},
             {7, 13, s.textColour, "      Sie haben insgesamt fünf Töne realisiert."_cp},
             {8, 13, s.textColour, " Um ein möglichst aussagefähiges Ergebnis zu bekommen,"_cp},
             {9, 13, s.textColour, " wurde aus diesen Werten der arithmetische Mittelwert"_cp},
             {10, 13, s.textColour, "                      errechnet."_cp},
             {13, 17, s.textColour, "Sie nehmen Töne wahr bis zu einer Frequenz von "_cp},
         });
  pc.locate(15, 34);
  pc.setColor(s.titleColour, p.backgroundColour);
  pc.printUsing("##### Hertz"_cp, meanFrequency);
  pc.printLine();
}

void spreadTooLargeScreen(Program& p, Number populationDeviation) {
  Console& pc = p.pc;
  const Settings& s = p.settings;
  pc.beep();
  pc.clearScreen();
  printTextLines(
      p, {
             {4, 13, s.accentColour, "                       FEHLER:"_cp},
             {6, 13, s.textColour, "        Die von Ihnen wahrgenommenen Töne liegen"_cp},
             {7, 13, s.textColour, "               sehr stark auseinander."_cp},
             {8, 13, s.textColour, "    Da Ihr Hörvermögen wohl kaum solch kurzzeitigen"_cp},
             {9, 13, s.textColour, "        Schwankungen unterliegt, wird vermutet,"_cp},
             {10, 13, s.textColour, "     daß Sie den Test nicht ausreichend aufmerksam"_cp},
             {11, 13, s.textColour, "                   verfolgt haben."_cp},
             {14, 13, s.accentColour, "               bitte  erneut  versuchen !"_cp},
         });
  pc.setColor(s.textColour, p.backgroundColour);
  pc.locate(17, 13);
  pc.printUsing("       Ursache: Grundgesamtheitsabweichung ####"_cp, populationDeviation);
  pc.printLine();
}

void missedToneScreen(Program& p) {
  Console& pc = p.pc;
  const Settings& s = p.settings;
  pc.beep();
  pc.clearScreen();
  printTextLines(
      p, {
             {5, 13, s.accentColour, "                       FEHLER:"_cp},
             {7, 13, s.textColour, "  Sie haben eine Frequenz von 3000 Hertz nicht erfasst."_cp},
             {9, 13, s.textColour, "      Entweder haben Sie die Funktionsweise dieses"_cp},
             {10, 13, s.textColour, "             Programmes nicht verstanden,"_cp},
             {11, 13, s.textColour, "              oder Sie sind schwerhörig."_cp},
             {13, 13, s.accentColour, "                   In diesem Falle"_cp},
             {14, 13, s.accentColour, "                empfehle ich dringend"_cp},
             {15, 13, s.accentColour, "               den Besuch eines Arztes."_cp},
         });
}

void drawTestFrame(Console& pc, Number innerBottomFromX, Number innerRightToY) {
  drawRelief(pc, 80, 30, 551, 284, kRaised);
  pc.drawLine(81, 31, 549, 31, 15);
  pc.drawLine(81, 31, 81, 281, 15);
  pc.drawLine(innerBottomFromX, 283, 550, 283, 8);
  pc.drawLine(550, 283, 550, innerRightToY, 8);
}

void drawResultFrame(Program& p) {
  Console& pc = p.pc;
  // The frame differs from the instruction screen's in two corner pixels, (80, 283) and
  // (550, 30), which stay white here. The key squares enclose the cells of "1" (row 22) and "9"
  // (row 24) in column 33.
  drawTestFrame(pc, 81, 31);
  drawRelief(pc, 120, 185, 505, 245, kRaised);  // the result box
  drawRelief(pc, 240, 330, 370, 355, kRaised);  // the two buttons
  drawRelief(pc, 240, 362, 370, 387, kRaised);
  const Edges keySquare{p.boxEdgeColour, 8};
  drawRelief(pc, 250, 334, 268, 351, keySquare);
  drawRelief(pc, 250, 366, 268, 383, keySquare);
}

ResultChoice resultMenu(Program& p) {
  const Number text = p.settings.textColour;
  printTextLines(p, {{22, 33, text, "1  neuer Test"_cp}, {24, 33, text, "9  Hauptmenü"_cp}});
  drawResultFrame(p);
  armCursorFailureHandler(p);
  // Where the last cursor screen left it; the menu does not move it onto an item.
  showMenuCursor(p);
  // The key that ended the fifth pass (the instructions ask for ENTER) is still waiting here; read
  // as a choice it could leave the result before the user has seen it.
  discardPendingKeys(p.pc);
  return readMenuChoice(p, kResultItems).choice;
}

}  // namespace tonalvia
