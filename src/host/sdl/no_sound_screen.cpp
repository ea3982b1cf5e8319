/*
 * Draws the notice's lines, centred and coloured, on a temporary console in graphics mode and
 * returns that console's screen.
 */
#include "host/sdl/no_sound_screen.h"

#include <string_view>

#include "console/console.h"
#include "console/cp437.h"

namespace tonalvia::sdl {
namespace {

// Nothing but a screen to draw on: no time passes, no keys, no sound.
class DrawingOnly : public Host {
 public:
  Time now() override { return 0; }
  // Returns at once although now() stays 0: a caller looping until a later time would never
  // finish.
  void waitUntil(Time) override {}
  void noKeyWaiting() override {}
  void waitForToneSlot() override {}
};

struct Line {
  int row;
  int colour;
  std::string_view text;
};
constexpr Line kLines[] = {
    {9, 14, "Kein Tonausgabegerät gefunden"},
    {12, 15, "Tonalvia läuft ohne Ton. Sie würden keinen Prüfton hören, und der Hörtest"},
    {13, 15, "käme zu einem falschen Ergebnis."},
    {15, 15, "Schließen Sie Kopfhörer oder Lautsprecher an. Sobald ein Gerät bereitsteht,"},
    {16, 15, "spielt Tonalvia darauf; bis dahin steht \"Ton aus\" im Fenstertitel."},
    {20, 7, "Weiter mit einer beliebigen Taste"},
};

}  // namespace

Screen noSoundScreen() {
  DrawingOnly host;
  Console pc(host);
  pc.setGraphicsMode();
  pc.clearScreen();
  for (const Line& line : kLines) {
    // Converted before centring, which counts bytes: an umlaut takes two in UTF-8 but one in code
    // page 437.
    const std::string text = cp437FromUtf8(line.text);
    pc.setColor(static_cast<Number>(line.colour));
    // Columns count from 1, and an odd spare column falls on the right: 33 characters in 80
    // columns would start at 24.
    pc.locate(static_cast<Number>(line.row),
              static_cast<Number>((kTextColumns - static_cast<int>(text.size())) / 2 + 1));
    pc.printText(text);
  }
  return pc.screen();
}

}  // namespace tonalvia::sdl
