#pragma once
// The window's title: what the user should know about the sound at a glance, and, for a moment
// after F12, where the picture went (or, after a test, why its result was not kept).
#include <optional>
#include <string>

#include "host/sdl/ear.h"

namespace tonalvia::sdl {

struct TitleState {
  Ear ear = Ear::Both;
  bool soundOn = true;
  // Shown for a few seconds in place of the rest: after F12 the picture's file name or what went
  // wrong, after a test whose result could not be kept, why.
  std::optional<std::string> picture;
};

// "Tonalvia", then the ear when it is not both ("linkes Ohr", "rechtes Ohr"), then "Ton aus"
// while nothing can be heard, each after " — "; after F12 "Tonalvia — " and the picture.
std::string windowTitle(const TitleState& state);

}  // namespace tonalvia::sdl
