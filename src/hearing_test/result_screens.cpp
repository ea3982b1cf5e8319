#include "hearing_test/result_screens.h"

#include <string>

#include "console/cp437.h"
#include "console/key_names.h"
#include "core/menu_cursor.h"
#include "core/text_lines.h"

namespace tonalvia {

namespace {

// The cursor rows of the two buttons: the image covers rows 331-353 of "1  neuer Test" and
// 363-385 of "9  Hauptmenü", both on the main menu's 16-pixel lattice.
constexpr Number kNewTestRow = 331;
constexpr Number kMainMenuRow = 363;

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

void drawResultFrame(Program& p) {
  struct Line {
    Number x1, y1, x2, y2;
    Number colour;
  };
  const Number edge = p.boxEdgeColour;
  // The outer frame repeats the instruction screen's, except that its first lines run one pixel
  // further; the key squares enclose the cells of "1" (row 22) and "9" (row 24) in column 33.
  const Line lines[] = {
      {80, 30, 551, 30, 15},      {80, 30, 80, 284, 15},      {81, 283, 550, 283, 8},
      {550, 283, 550, 31, 8},     {81, 31, 549, 31, 15},      {81, 31, 81, 281, 15},
      {80, 284, 551, 284, 8},     {551, 284, 551, 30, 8},     {120, 185, 505, 185, 15},
      {120, 185, 120, 245, 15},   {120, 245, 505, 245, 8},    {505, 245, 505, 185, 8},
      {240, 330, 370, 330, 15},   {240, 330, 240, 355, 15},   {240, 355, 370, 355, 8},
      {370, 355, 370, 330, 8},    {240, 362, 370, 362, 15},   {240, 362, 240, 387, 15},
      {240, 387, 370, 387, 8},    {370, 387, 370, 362, 8},    {250, 334, 268, 334, edge},
      {250, 334, 250, 351, edge}, {250, 351, 268, 351, 8},    {268, 351, 268, 334, 8},
      {250, 366, 268, 366, edge}, {250, 366, 250, 383, edge}, {250, 383, 268, 383, 8},
      {268, 383, 268, 366, 8},
  };
  for (const Line& l : lines) p.pc.drawLine(l.x1, l.y1, l.x2, l.y2, l.colour);
}

ResultChoice resultMenu(Program& p) {
  Console& pc = p.pc;
  pc.setColor(p.settings.textColour, p.backgroundColour);
  pc.locate(22, 33);
  pc.printLine("1  neuer Test"_cp);
  pc.locate(24, 33);
  pc.printLine("9  Hauptmenü"_cp);
  drawResultFrame(p);
  armCursorFailureHandler(p);
  // Where the last cursor screen left it; the menu does not move it onto an item.
  showMenuCursor(p);
  // The key that ended the fifth pass (the instructions ask for ENTER) is still waiting here; read
  // as a choice it could leave the result before the user has seen it.
  discardPendingKeys(pc);
  for (;;) {
    const std::string key = pollMenuCursor(p);
    if (isKey(key, keys::kEnter)) {
      // Only the row counts; cursorX is not examined.
      if (p.cursorY == kMainMenuRow) return ResultChoice::MainMenu;
      if (p.cursorY == kNewTestRow) return ResultChoice::NewTest;
    } else if (key == "1") {
      return ResultChoice::NewTest;
    } else if (key == "9") {
      return ResultChoice::MainMenu;
    }
  }
}

}  // namespace tonalvia
