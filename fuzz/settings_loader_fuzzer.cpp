// The whole start-up path on an arbitrary settings file: opening, the twelve reads, the check
// value, the start-up handler's second attempt, the start screen drawn from the donor lines. It
// either reaches the main menu with a record whose numbers are finite, or ends with status 1.
// A record that loaded and holds no double quote in a donor line (which the file form cannot
// carry) is saved as the settings writer does and loaded again: the same record, the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "core/dat_file.h"
#include "core/program_state.h"
#include "core/sections.h"
#include "fuzz_host.h"

namespace {

using namespace tonalvia;

// Start-up opens Tonalvia.dat in the current folder, so each run goes into a folder of its own
// and back again (libFuzzer itself reads and writes relative paths given on its command line).
class InScratchFolder {
 public:
  InScratchFolder() {
    static const std::string folder = [] {
      char pattern[] = "/tmp/tonalvia-fuzz-XXXXXX";
      if (::mkdtemp(pattern) == nullptr) std::abort();
      return std::string(pattern);
    }();
    back_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back_ < 0 || ::chdir(folder.c_str()) != 0) std::abort();
  }
  ~InScratchFolder() {
    if (::fchdir(back_) != 0) std::abort();
    ::close(back_);
  }

 private:
  int back_ = -1;
};

void writeSettings(const std::string& bytes) {
  std::FILE* f = std::fopen(kSettingsFileName, "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

// Runs start-up on the file as it is; the record when it reached the main menu.
bool startUpLoads(Settings& loaded) {
  fuzz::FuzzHost host;
  Console pc(host);
  Program program(pc);
  try {
    startUp(program);
  } catch (const ProgramEnd& end) {
    FUZZ_CHECK(end.status == 1 && !end.stoppedByHost);
    return false;
  }
  loaded = program.settings;
  return true;
}

bool sameRecord(const Settings& a, const Settings& b) {
  return a.parameterTwo == b.parameterTwo && a.parameterOne == b.parameterOne &&
         a.textColour == b.textColour && a.sensitivity == b.sensitivity &&
         a.titleColour == b.titleColour && a.spareColour == b.spareColour &&
         a.accentColour == b.accentColour && a.lineLengthSum == b.lineLengthSum &&
         a.donorLine1 == b.donorLine1 && a.donorLine2 == b.donorLine2 &&
         a.donorLine3 == b.donorLine3 && a.donorLine4 == b.donorLine4;
}

bool quoteFree(const Settings& s) {
  for (const std::string* line : {&s.donorLine1, &s.donorLine2, &s.donorLine3, &s.donorLine4})
    if (line->find('"') != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InScratchFolder scratch;
  writeSettings(std::string(reinterpret_cast<const char*>(data), size));
  Settings first;
  if (!startUpLoads(first)) return 0;
  for (Number v : {first.parameterTwo, first.parameterOne, first.textColour, first.sensitivity,
                   first.titleColour, first.spareColour, first.accentColour, first.lineLengthSum})
    FUZZ_CHECK(std::isfinite(v));
  if (!quoteFree(first)) return 0;

  const std::string saved = settingsFileBytes(first);
  writeSettings(saved);
  Settings second;
  FUZZ_CHECK(startUpLoads(second));
  FUZZ_CHECK(sameRecord(first, second));
  FUZZ_CHECK(settingsFileBytes(second) == saved);
  return 0;
}
