/*
 * Builds the window's title from the given state alone; a picture text returns early and so hides
 * the ear and sound notes.
 */
#include "host/sdl/title.h"

namespace tonalvia::sdl {
namespace {

constexpr const char* kSeparator = " \u2014 ";

}  // namespace

std::string windowTitle(const TitleState& state) {
  std::string title = "Tonalvia";
  if (state.picture) return title + kSeparator + *state.picture;
  if (state.ear == Ear::Left) title += std::string(kSeparator) + "linkes Ohr";
  if (state.ear == Ear::Right) title += std::string(kSeparator) + "rechtes Ohr";
  // Joins any ear note: left ear without sound gives "Tonalvia — linkes Ohr — Ton aus".
  if (!state.soundOn) title += std::string(kSeparator) + "Ton aus";
  return title;
}

}  // namespace tonalvia::sdl
