#pragma once
// The settings file "Tonalvia.dat": one line of twelve comma-separated fields, the eight numbers
// of the Settings record in the file number form, then the four donor lines in double quotes.
#include <string>

#include "core/program_state.h"

namespace tonalvia {

inline constexpr const char* kSettingsFileName = "Tonalvia.dat";

// The bytes the settings writer puts into the file for this record, CR LF included.
std::string settingsFileBytes(const Settings& settings);

// Opens the file, reads the twelve fields into p.settings, closes it and checks lineLengthSum;
// a wrong check value ends the program with its two lines. Returns false when one of these steps
// failed and the armed handler took over without resuming (start-up's handler, which starts
// again from the opening); true when the record is loaded and valid.
bool loadSettings(Program& p);

}  // namespace tonalvia
