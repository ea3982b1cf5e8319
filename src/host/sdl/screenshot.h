#pragma once
// F12 in the window: the screen as it is now, as a picture in the pictures folder.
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

// Where F12 puts its pictures: the folder that TONALVIA_PICTURES_DIR names (the launcher sets it
// to the user's pictures folder), otherwise the current folder (an empty path).
std::filesystem::path picturesFolder();

// Writes the screen as an indexed PNG (the replay tool's form) to a new file in the pictures
// folder, named after the local time now; `written` names it. False, with `error` set, when the
// file cannot be written.
bool saveScreenshot(const Screen& screen, std::filesystem::path& written, std::string& error);

}  // namespace tonalvia::sdl
