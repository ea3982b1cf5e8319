#include <limits>

#include "console/cp437.h"
#include "core/dialog_frames.h"
#include "core/text_lines.h"
#include "sections/settings/settings_screens.h"

namespace tonalvia {

namespace {

// What tells the three number dialogs apart. The bounds are inclusive 32-bit values: 0.1f and
// 0.0001f are the floats nearest to 0.1 and 0.0001, so typing exactly those texts is accepted.
struct NumberDialog {
  std::string_view label;
  std::string_view recommendation;
  Number Settings::*field;
  Number lowest;
  Number highest;
  Number replacement;  // the recommended value, stored for anything outside lowest..highest
};

// The screen's texts, rows 5 to 21 (the headline in the accent colour, then the body in the text
// colour), are printed by the caller; this prints the value's row 22 and reads the new value.
void runNumberDialog(Program& p, const NumberDialog& d) {
  Settings& s = p.settings;
  p.pc.setColor(s.accentColour);
  p.pc.locate(22, 1);
  p.pc.printText(cp437FromUtf8(d.label));
  p.pc.printNumber(s.*d.field);
  p.pc.printLine(cp437FromUtf8(d.recommendation));
  p.pc.setColor(s.textColour);
  drawDialogFrameWithField(p);
  p.pc.locate(27, 29);
  const Number typed = p.pc.inputNumber("Ihre Wahl oder ENTER: ");
  // Stored first, then judged: the comparison sees the 32-bit value that will be used and saved.
  // Written so that NaN and the infinity of a typed value too large for 32 bits fail it too; an
  // infinity would otherwise be used by the hearing test and written to the settings file.
  s.*d.field = typed;
  const Number stored = s.*d.field;
  if (!(stored >= d.lowest && stored <= d.highest)) s.*d.field = d.replacement;
}

}  // namespace

void sensitivityDialog(Program& p) {
  const Number accent = p.settings.accentColour, text = p.settings.textColour;
  startScreenAtRow5(p, 16);
  // clang-format off
  printTextLines(p, {
      {5, 1, accent, "              Diese Einstellung befindet über die Empfindlichkeit"_cp},
      {6, 1, accent, "              der maximalen Grundgesamtheitsabweichung im HÖRTEST"_cp},
      {10, 1, text, "               D.h., eine große Zahl erlaubt auch bei sehr unter-"_cp},
      {11, 1, text, "               schiedlichen Eingaben die Anzeige des Ergebnisses."_cp},
      {13, 1, text, "               Eine kleinere Zahl ist anspruchsvoller, und weist"_cp},
      {14, 1, text, "               nur dann ein Ergebnis aus, wenn die wahrgenommenen"_cp},
      {15, 1, text, "               Frequenzen eng aneinander liegen."_cp},
      {17, 1, text, "               ENTER setzt den empfohlenen Wert."_cp},
  });
  // clang-format on
  runNumberDialog(p, {.label = "               aktueller Wert: ",
                      .recommendation = "     empfohlener Wert: 700 ",
                      .field = &Settings::sensitivity,
                      // No upper bound on the spread; the largest finite float keeps infinity out.
                      .lowest = 100,
                      .highest = std::numeric_limits<Number>::max(),
                      .replacement = 700});
}

void parameterOneDialog(Program& p) {
  const Number accent = p.settings.accentColour, text = p.settings.textColour;
  startScreenAtRow5(p, 17);
  // clang-format off
  printTextLines(p, {
      {5, 1, accent, "                DIESE EINSTELLUNG BRAUCHT NORMALERWEISE NICHT"_cp},
      {6, 1, accent, "                          VERÄNDERT ZU WERDEN !"_cp},
      {9, 1, text, "              Eine Änderung ist nur dann erforderlich, wenn der"_cp},
      {10, 1, text, "              Ton im HÖRTEST entweder zu schnell oder zu lang-"_cp},
      {11, 1, text, "              sam durchläuft."_cp},
      {13, 1, text, "              Eine Zahl zwischen 2 und 10 bewirkt eine schnelles"_cp},
      {14, 1, text, "              Absinken der Tonfrequenz, ein Wert unter 1 das"_cp},
      {15, 1, text, "              Gegenteil."_cp},
      {16, 1, text, "              Wird dieser Wert zu hoch gesetzt, läuft der Testton"_cp},
      {17, 1, text, "              so schnell, daß ein aussagefähiges Ergebnis nicht"_cp},
      {18, 1, text, "              zu erwarten ist."_cp},
      {20, 1, text, "              ENTER setzt den empfohlenen Wert."_cp},
  });
  // clang-format on
  runNumberDialog(p, {.label = "                 aktueller Wert:",
                      .recommendation = "     empfohlener Wert: 1",
                      .field = &Settings::parameterOne,
                      .lowest = 0.1f,
                      .highest = 20,
                      .replacement = 1});
}

void parameterTwoDialog(Program& p) {
  const Number accent = p.settings.accentColour, text = p.settings.textColour;
  startScreenAtRow5(p, 17);
  // clang-format off
  printTextLines(p, {
      {5, 1, accent, "              AUCH DIESE EINSTELLUNG BRAUCHT NORMALERWEISE NICHT"_cp},
      {6, 1, accent, "                           VERÄNDERT ZU WERDEN !"_cp},
      {9, 1, text, "              Eine Änderung kann in Abhänigkeit von der Rechner-"_cp},
      {10, 1, text, "              geschwindigkeit nötig werden, bzw. wenn der Ton zu"_cp},
      {11, 1, text, "              schnell, zu langsam oder zerstückelt zu sein scheint."_cp},
      {13, 1, text, "              Ein hoher Wert (>0.5) bedingt einen lang anhaltenden,"_cp},
      {14, 1, text, "              seine Frequenz langsam reduzierenden Testton, ein"_cp},
      {15, 1, text, "              kleiner Wert (<0.01) das Gegenteil."_cp},
      {16, 1, text, "              Wird dieser Wert zu tief gesetzt, läuft der Testton"_cp},
      {17, 1, text, "              so schnell, daß ein aussagefähiges Ergebnis nicht"_cp},
      {18, 1, text, "              zu erwarten ist."_cp},
      {20, 1, text, "              ENTER setzt den empfohlenen Wert."_cp},
  });
  // clang-format on
  runNumberDialog(p, {.label = "                aktueller Wert:",
                      .recommendation = "    empfohlener Wert: .01",
                      .field = &Settings::parameterTwo,
                      .lowest = 0.0001f,
                      .highest = 2,
                      .replacement = 0.01f});
}

}  // namespace tonalvia
