/*
 * Turns an ear's name into its value, matching exact lower-case text only, and copies mono samples
 * into interleaved stereo.
 */
#include "host/sdl/ear.h"

namespace tonalvia::sdl {

std::optional<Ear> earNamed(std::string_view name) {
  if (name == "both") return Ear::Both;
  if (name == "left") return Ear::Left;
  if (name == "right") return Ear::Right;
  return std::nullopt;
}

void routeToEar(const float* mono, float* stereo, std::size_t frames, Ear ear) {
  // Each side sounds unless the other ear was chosen, so Both leaves both on.
  const bool left = ear != Ear::Right, right = ear != Ear::Left;
  for (std::size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = left ? mono[i] : 0.0f;
    stereo[2 * i + 1] = right ? mono[i] : 0.0f;
  }
}

}  // namespace tonalvia::sdl
