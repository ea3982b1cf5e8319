#pragma once
// F12 in the window: the screen as it is now, as a picture in the current folder.
#include <ctime>
#include <filesystem>
#include <string>

#include "console/screen.h"

namespace tonalvia::sdl {

// "tonalvia-2026-12-22-143005.png" for that local time: sorts by time in a file listing.
std::string screenshotName(const std::tm& local);

// The picture's file in `folder`: the name of `local`, or, when a file of that name is already
// there (two pictures in one second), the name with "-2", "-3", ... before ".png".
std::filesystem::path screenshotPath(const std::filesystem::path& folder, const std::tm& local);

// Writes the screen as an indexed PNG (the replay tool's form) to a new file in the current
// folder, named after the local time now; `written` names it. False, with `error` set, when the
// file cannot be written.
bool saveScreenshot(const Screen& screen, std::filesystem::path& written, std::string& error);

}  // namespace tonalvia::sdl
