#pragma once
#include "console/screen.h"

namespace tonalvia {

struct ScreenState {
  Screen screen;
};

}  // namespace tonalvia
