#pragma once
// Which ear hears the program's sound. Hearing is tested one ear at a time where it is done
// properly, so the window plays in stereo and routes the program's one channel to the left, the
// right or both sides.
#include <cstddef>
#include <optional>
#include <string_view>

namespace tonalvia::sdl {

enum class Ear { Both, Left, Right };

// "left", "right" or "both", as `--ear` takes them; nothing for anything else.
std::optional<Ear> earNamed(std::string_view name);

// Spreads `frames` mono samples over `frames` stereo frames (left, right interleaved). The side
// that does not hear is digital zero; the side that hears gets the mono sample unchanged, so
// what the test plays is exactly what the synthesiser made. Real-time safe.
void routeToEar(const float* mono, float* stereo, std::size_t frames, Ear ear);

}  // namespace tonalvia::sdl
