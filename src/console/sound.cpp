// The tone operations: the program's side of the tone queue.
#include <algorithm>

#include "console/console.h"
#include "console/detail/state.h"

namespace tonalvia {

namespace {

// 37 Hz is the lowest the 16-bit divisor reaches (1193182 / 37 = 32248). Above 32767 Hz the tone
// operation fails too: the upper bound keeps the divisor well away from zero (32767 Hz gives 36).
constexpr int kMinHz = 37;
constexpr int kMaxHz = 32767;
constexpr double kMaxTicks = 67108864;  // 2^26

// The beep: about 800 Hz for 4.5 ticks, then 8 ticks before the program goes on.
constexpr std::uint32_t kBeepDivisor = 1492;
constexpr std::uint32_t kBeepUnits = 144;
constexpr std::int64_t kBeepTicks = 8;

std::int64_t unitsOf(Number ticks) {
  const double units = static_cast<double>(ticks) * kToneUnitsPerTick;
  // 2^26 ticks make 2^31 units, one more than an int holds. Values that large are whole numbers
  // already (32-bit floats are spaced by 8 there), so they convert exactly.
  if (units >= 2147483647.0) return static_cast<std::int64_t>(units);
  return std::max(1, roundHalfEven(units));
}

}  // namespace

bool Console::sound(Number hz, Number ticks) {
  step();
  SoundCall call;
  call.time = host_.now();
  call.hz = hz;
  call.ticks = ticks;
  const int wholeHz = roundHalfEven(hz);
  if (wholeHz < kMinHz || wholeHz > kMaxHz || !(ticks >= 0 && ticks <= kMaxTicks)) {
    call.kind = SoundCall::Kind::Fail;
    host_.soundCalled(call);
    return fail(failure::kIllegalFunctionCall);
  }
  ToneQueue& queue = s_->sound.tones;
  if (ticks == 0) {
    call.kind = SoundCall::Kind::Off;
    host_.soundCalled(call);
    queue.cutAtNextTick();
    return true;
  }
  call.kind = SoundCall::Kind::Sound;
  call.divisor = static_cast<int>(kSpeakerClockHz / wholeHz);
  call.units = unitsOf(ticks);
  host_.soundCalled(call);
  const Tone tone{static_cast<std::uint32_t>(call.divisor), static_cast<std::uint32_t>(call.units)};
  while (!queue.push(tone)) host_.waitForToneSlot();
  return true;
}

void Console::beep() {
  step();
  SoundCall call;
  call.kind = SoundCall::Kind::Beep;
  call.time = host_.now();
  host_.soundCalled(call);
  ToneQueue& queue = s_->sound.tones;
  while (!queue.push(Tone{kBeepDivisor, kBeepUnits})) host_.waitForToneSlot();
  // The 8 ticks are counted as tick changes, as a pause counts them.
  waitTickChanges(host_, s_->clock, kBeepTicks, [this] { step(); });
}

}  // namespace tonalvia
