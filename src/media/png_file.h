#pragma once
#include <ctime>
#include <filesystem>
#include <string>

#include "console/screen.h"

namespace tonalvia::media {

// Writes the screen as an indexed PNG: each pixel its colour index, palette entry i the display
// colour index i shows now. Returns false (with `error` set) when the file cannot be written.
// A screenshot's name for that local time, "tonalvia-2026-12-22-143005.png": sorts by time in a
// file listing. The window and the browser name their pictures (and the browser its recordings,
// with ".wav") by it.
inline std::string screenshotName(const std::tm& local) {
  char name[64];
  std::strftime(name, sizeof name, "tonalvia-%Y-%m-%d-%H%M%S", &local);
  return std::string(name) + ".png";
}

bool writePng(const std::filesystem::path& path, const Screen& screen, std::string& error);

}  // namespace tonalvia::media
