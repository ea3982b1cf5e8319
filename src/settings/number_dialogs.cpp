#include <limits>

#include "console/cp437.h"
#include "core/dialog_frames.h"
#include "settings/settings_screens.h"

namespace tonalvia {

namespace {

// What tells the three number dialogs apart. The bounds are inclusive 32-bit values: 0.1f and
// 0.0001f are the floats nearest to 0.1 and 0.0001, so typing exactly those texts is accepted.
struct NumberDialog {
  int zoneTabs;
  std::initializer_list<TextRow> headline;  // rows 5 to 7
  std::initializer_list<TextRow> body;      // rows 8 to 21
  std::string_view label;
  std::string_view recommendation;
  bool blankRowAfterValue;
  Number Settings::*field;
  Number lowest;
  Number highest;
  Number replacement;  // the recommended value, stored for anything outside lowest..highest
};

void runNumberDialog(Program& p, const NumberDialog& d) {
  Settings& s = p.settings;
  startScreenAtRow5(p, d.zoneTabs);
  p.pc.setColor(s.accentColour);
  printRows(p, d.headline, 5, 7);
  p.pc.setColor(s.textColour);
  printRows(p, d.body, 8, 21);
  p.pc.setColor(s.accentColour);
  p.pc.printText(cp437FromUtf8(d.label));
  p.pc.printNumber(s.*d.field);
  p.pc.printLine(cp437FromUtf8(d.recommendation));
  if (d.blankRowAfterValue) p.pc.printLine("");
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
  runNumberDialog(
      p, {.zoneTabs = 16,
          .headline = {{5, "              Diese Einstellung befindet über die Empfindlichkeit"},
                       {6, "              der maximalen Grundgesamtheitsabweichung im HÖRTEST"}},
          .body = {{10, "               D.h., eine große Zahl erlaubt auch bei sehr unter-"},
                   {11, "               schiedlichen Eingaben die Anzeige des Ergebnisses."},
                   {13, "               Eine kleinere Zahl ist anspruchsvoller, und weist"},
                   {14, "               nur dann ein Ergebnis aus, wenn die wahrgenommenen"},
                   {15, "               Frequenzen eng aneinander liegen."},
                   {17, "               ENTER setzt den empfohlenen Wert."}},
          .label = "               aktueller Wert: ",
          .recommendation = "     empfohlener Wert: 700 ",
          .blankRowAfterValue = false,
          .field = &Settings::sensitivity,
          // No upper bound on the spread; the largest finite float keeps infinity out.
          .lowest = 100,
          .highest = std::numeric_limits<Number>::max(),
          .replacement = 700});
}

void parameterOneDialog(Program& p) {
  runNumberDialog(
      p, {.zoneTabs = 17,
          .headline = {{5, "                DIESE EINSTELLUNG BRAUCHT NORMALERWEISE NICHT"},
                       {6, "                          VERÄNDERT ZU WERDEN !"}},
          .body = {{9, "              Eine Änderung ist nur dann erforderlich, wenn der"},
                   {10, "              Ton im HÖRTEST entweder zu schnell oder zu lang-"},
                   {11, "              sam durchläuft."},
                   {13, "              Eine Zahl zwischen 2 und 10 bewirkt eine schnelles"},
                   {14, "              Absinken der Tonfrequenz, ein Wert unter 1 das"},
                   {15, "              Gegenteil."},
                   {16, "              Wird dieser Wert zu hoch gesetzt, läuft der Testton"},
                   {17, "              so schnell, daß ein aussagefähiges Ergebnis nicht"},
                   {18, "              zu erwarten ist."},
                   {20, "              ENTER setzt den empfohlenen Wert."}},
          .label = "                 aktueller Wert:",
          .recommendation = "     empfohlener Wert: 1",
          .blankRowAfterValue = true,
          .field = &Settings::parameterOne,
          .lowest = 0.1f,
          .highest = 20,
          .replacement = 1});
}

void parameterTwoDialog(Program& p) {
  runNumberDialog(
      p, {.zoneTabs = 17,
          .headline = {{5, "              AUCH DIESE EINSTELLUNG BRAUCHT NORMALERWEISE NICHT"},
                       {6, "                           VERÄNDERT ZU WERDEN !"}},
          .body = {{9, "              Eine Änderung kann in Abhänigkeit von der Rechner-"},
                   {10, "              geschwindigkeit nötig werden, bzw. wenn der Ton zu"},
                   {11, "              schnell, zu langsam oder zerstückelt zu sein scheint."},
                   {13, "              Ein hoher Wert (>0.5) bedingt einen lang anhaltenden,"},
                   {14, "              seine Frequenz langsam reduzierenden Testton, ein"},
                   {15, "              kleiner Wert (<0.01) das Gegenteil."},
                   {16, "              Wird dieser Wert zu tief gesetzt, läuft der Testton"},
                   {17, "              so schnell, daß ein aussagefähiges Ergebnis nicht"},
                   {18, "              zu erwarten ist."},
                   {20, "              ENTER setzt den empfohlenen Wert."}},
          .label = "                aktueller Wert:",
          .recommendation = "    empfohlener Wert: .01",
          .blankRowAfterValue = true,
          .field = &Settings::parameterTwo,
          .lowest = 0.0001f,
          .highest = 2,
          .replacement = 0.01f});
}

}  // namespace tonalvia
