#pragma once
#include <filesystem>
#include <string>

#include "console/screen.h"

namespace tonalvia::media {

// Writes the screen as an indexed PNG: each pixel its colour index, palette entry i the display
// colour index i shows now. Returns false (with `error` set) when the file cannot be written.
bool writePng(const std::filesystem::path& path, const Screen& screen, std::string& error);

}  // namespace tonalvia::media
