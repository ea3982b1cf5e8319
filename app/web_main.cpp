// The program in a browser: started by its worker (web/bridge.js) once the page has handed over
// its sound's rate and the settings file.
#include <emscripten.h>

#include <string>

#include "console/detail/file_state.h"
#include "console/keyboard.h"
#include "core/dat_file.h"
#include "host/web/web_host.h"
#include "program/run_program.h"

// The program's facts the page needs, as "settings file name\nbytes read of a file\nfirst
// key repeat after ms\nrepeats per 10 s": the page names its download, reads a loaded file and
// repeats its on-screen keys by them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tonalvia_facts() {
  static const std::string facts =
      std::string(tonalvia::kSettingsFileName) + "\n" + std::to_string(tonalvia::kInputLimit) +
      "\n" + std::to_string(tonalvia::kKeyRepeatDelay * 1000 / tonalvia::kTimePerSecond) + "\n" +
      std::to_string(tonalvia::kKeyRepeatsPer10Seconds);
  return facts.c_str();
}

int main() {
  tonalvia::web::WebHost host(tonalvia::kSettingsFileName);
  return tonalvia::runProgramOn(host);
}
