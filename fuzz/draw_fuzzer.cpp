// The DRAW interpreter on arbitrary command strings from arbitrary pen positions: the start is
// any 32-bit value for x and y (NaN, infinities and values far off the screen included), placed
// the way the program places it, with a pixel operation, optionally through a coordinate window.
// Then one or more strings (separated by byte 0) run in turn, sharing colour, scale and turn
// angle; a string that fails resumes, as under the cursor screens' handler. A segment that starts
// with byte 1 sets a computed turn angle from the four bytes that follow instead.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "fuzz_host.h"

namespace {

using namespace tonalvia;

// Inputs are taken apart from the front; a short input gives zeros.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  float number() {
    std::uint8_t b[4] = {byte(), byte(), byte(), byte()};
    float v;
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  std::string_view rest() {
    std::string_view s(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What every operation must keep: colour indices stay within 0-15, display colours within 0-63.
// (The pixels are OR-ed a word at a time: a comparison per pixel would be traced by libFuzzer.)
void checkScreen(const Console& pc) {
  const Screen& s = pc.screen();
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < s.pixels.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.pixels.data() + i, sizeof word);
    high |= word;
  }
  FUZZ_CHECK((high & 0xF0F0F0F0F0F0F0F0u) == 0);
  for (std::uint8_t c : s.palette) FUZZ_CHECK(c < 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each fill is a whole-screen search; this many commands already take milliseconds.
  if (size > 4096) return 0;
  Reader in(data, size);
  fuzz::FuzzHost host;
  Console pc(host);
  pc.setGraphicsMode();
  int failures = 0;
  pc.armFailureHandler([&failures](int code) {
    FUZZ_CHECK(code == failure::kIllegalFunctionCall);
    ++failures;
    return true;
  });

  const std::uint8_t mode = in.byte();
  if (mode & 1) {
    const float x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number();
    pc.setWindow(x1, y1, x2, y2);
  }
  const float x = in.number(), y = in.number();
  if (mode & 2) {
    pc.resetPixel(x, y);
  } else {
    pc.setPixel(x, y);
  }
  if (mode & 4) pc.resetWindow();

  std::string_view text = in.rest();
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::string_view segment = text.substr(0, end);
    text.remove_prefix(end == text.size() ? end : end + 1);
    if (!segment.empty() && segment[0] == '\1') {
      Reader angle(reinterpret_cast<const std::uint8_t*>(segment.data()) + 1, segment.size() - 1);
      pc.drawTurnAngle(angle.number());
      continue;
    }
    const int before = failures;
    const bool ok = pc.draw(segment);
    FUZZ_CHECK(ok == (failures == before));
  }
  checkScreen(pc);
  return 0;
}
