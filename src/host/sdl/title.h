#pragma once
// The window's title: what the user should know about the sound at a glance, and, for a moment
// after F12, where the picture went.
#include <optional>
#include <string>

#include "host/sdl/ear.h"

namespace tonalvia::sdl {

struct TitleState {
  Ear ear = Ear::Both;
  bool soundOn = true;
  // Shown for a few seconds after F12 in place of the rest: the picture's file name, or what
  // went wrong.
  std::optional<std::string> picture;
};

// "Tonalvia", then the ear when it is not both ("linkes Ohr", "rechtes Ohr"), then "Ton aus"
// while nothing can be heard, each after " — "; after F12 "Tonalvia — " and the picture.
std::string windowTitle(const TitleState& state);

}  // namespace tonalvia::sdl
