#include "console/cp437.h"
#include "core/dat_file.h"
#include "sections/settings/settings_screens.h"

namespace tonalvia {

namespace {

// The message names the case users met most: a write-protected disk. It stays three seconds,
// then the failure counts as dealt with and the main menu follows. The record keeps the values
// the user chose, so they hold for the rest of the run even though the file has the old ones.
bool saveFailureHandler(Program& p) {
  Console& pc = p.pc;
  pc.clearScreen();
  pc.locate(9, 10);
  pc.printLine("Fehler:");
  pc.locate(10, 10);
  pc.printLine("Diskette oder Datei Tonalvia.dat schreibgeschützt."_cp);
  pc.delay(3);
  return true;  // resumed: the failure is finished
}

}  // namespace

Section saveSettings(Program& p) {
  p.pc.armFailureHandler([&p](int) { return saveFailureHandler(p); });
  // Replaced as a whole, never emptied first: a save that fails leaves the old file, donor lines
  // and check value included, so the next start still finds a valid file.
  p.pc.replaceFile(kSettingsFileName, settingsFileBytes(p.settings));
  return Section::MainMenu;
}

}  // namespace tonalvia
