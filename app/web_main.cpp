// The program in a browser page: started by the page's glue (web/page.js) once the page has set
// up its canvas, its sound and the settings file.
#include "host/web/web_host.h"
#include "program/run_program.h"

int main() {
  tonalvia::web::WebHost host;
  return tonalvia::runProgramOn(host);
}
