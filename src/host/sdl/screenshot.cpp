#include "host/sdl/screenshot.h"

#include <cstdlib>
#include <system_error>

#include "media/png_file.h"

namespace tonalvia::sdl {

std::string screenshotName(const std::tm& local) {
  return media::screenshotName(local);
}

std::filesystem::path screenshotPath(const std::filesystem::path& folder, const std::tm& local) {
  const std::string name = screenshotName(local);
  const std::string stem = name.substr(0, name.size() - 4);
  std::filesystem::path path = folder / name;
  std::error_code ec;
  // A picture already taken is never overwritten (nor a link of that name followed). A folder
  // that cannot be looked into ends the search; writing then reports the failure.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++n)
    path = folder / (stem + "-" + std::to_string(n) + ".png");
  return path;
}

std::filesystem::path picturesFolder() {
  const char* folder = std::getenv("TONALVIA_PICTURES_DIR");
  return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

bool saveScreenshot(const Screen& screen, std::filesystem::path& written, std::string& error) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&t, &local)) {
    error = "cannot read the local time";
    return false;
  }
  written = screenshotPath(picturesFolder(), local);
  return media::writePng(written, screen, error);
}

}  // namespace tonalvia::sdl
