// The program in a browser page: started by the page's glue (web/tonalvia.js) once the page has
// set up its canvas, its sound and the settings file.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "core/program.h"
#include "core/sections.h"
#include "host/web/web_host.h"

int main() {
  using namespace tonalvia;
  web::WebHost host;
  Console pc(host);
  host.attach(pc);
  Program program(pc);
  try {
    runProgram(program);
  } catch (const ProgramEnd& end) {
    return host.finish(end);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonalvia: internal error: %s\n", e.what());
    return host.finish(ProgramEnd{3, false});
  }
}
