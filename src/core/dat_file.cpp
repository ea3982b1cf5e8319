#include "core/dat_file.h"

#include <cstddef>

#include "console/cp437.h"
#include "console/numeric.h"

namespace tonalvia {

std::string settingsFileBytes(const Settings& s) {
  std::string out;
  for (const Number v : {s.parameterTwo, s.parameterOne, s.textColour, s.sensitivity, s.titleColour,
                         s.spareColour, s.accentColour, s.lineLengthSum}) {
    out += fileNumber(v);
    out += ',';
  }
  // Written byte for byte: a donor line never holds a double quote, so none is escaped.
  out += '"' + s.donorLine1 + "\",\"" + s.donorLine2 + "\",\"" + s.donorLine3 + "\",\"" +
         s.donorLine4 + '"';
  out += "\r\n";
  return out;
}

namespace {

[[noreturn]] void refuseDamagedFile(Console& pc) {
  pc.clearScreen();
  pc.beep();
  pc.beep();
  pc.printLine("Datei tonalvia.dat fehlerhaft."_cp);
  pc.printLine("Programm wird abgebrochen."_cp);
  pc.endProgram(1);
}

}  // namespace

bool loadSettings(Program& p) {
  Console& pc = p.pc;
  Settings& s = p.settings;
  if (!pc.openForInput(kSettingsFileName)) return false;
  // Fields beyond the first mebibyte: no file the program wrote, but one grown by accident (or
  // filled with zeros); refused at once instead of read on for minutes.
  auto refuseIfPastLimit = [&] {
    if (!pc.inputPastLimit()) return;
    pc.closeFile();
    refuseDamagedFile(pc);
  };
  for (Number* field : {&s.parameterTwo, &s.parameterOne, &s.textColour, &s.sensitivity,
                        &s.titleColour, &s.spareColour, &s.accentColour, &s.lineLengthSum}) {
    if (!pc.inputNumberField(*field)) return false;
    refuseIfPastLimit();
  }
  for (std::string* line : {&s.donorLine1, &s.donorLine2, &s.donorLine3, &s.donorLine4}) {
    if (!pc.inputTextField(*line)) return false;
    refuseIfPastLimit();
  }
  if (!pc.closeFile()) return false;

  // The check value guards the donor lines against editing by hand. It is compared exactly, as a
  // number: a count plus one half is as wrong as any other count.
  const std::size_t sum =
      s.donorLine1.size() + s.donorLine2.size() + s.donorLine3.size() + s.donorLine4.size();
  if (static_cast<double>(s.lineLengthSum) != static_cast<double>(sum)) refuseDamagedFile(pc);
  return true;
}

}  // namespace tonalvia
