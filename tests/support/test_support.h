#pragma once
// Everything the test programs share, in one include.
#include "support/files.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/replay.h"
#include "support/script.h"
#include "support/settings_file.h"
#include "support/tone_log.h"
#include "support/wav.h"
