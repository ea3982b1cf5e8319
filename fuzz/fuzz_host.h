#pragma once
// The platform of the fuzz targets: the virtual host (media/virtual_host.h), whose clock moves only
// when the program waits, with no keys and a tone queue whose tones finish the moment it is full,
// so that nothing a target does can wait for real time or for hours of sound.
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "media/virtual_host.h"

namespace tonalvia::fuzz {

class FuzzHost : public media::VirtualHost {
 public:
  FuzzHost() : VirtualHost(Tones::EndAtOnce) {}
};

// A broken invariant stops the run as a sanitizer report does, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

}  // namespace tonalvia::fuzz
