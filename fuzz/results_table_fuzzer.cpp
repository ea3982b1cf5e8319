// The results table's reader on arbitrary bytes, as a hand, a spreadsheet or a damaged disk may
// leave the file: every line is a result or counted as unreadable, never both and never a crash;
// every result read is written back as a line that reads as the same result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_host.h"
#include "media/results_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tonalvia;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t lines =
      static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (const bool tail : {false, true}) {
    const media::ResultsTable table = media::readResultsTable(bytes, tail);
    FUZZ_CHECK(table.results.size() + table.unreadable <= lines);
    for (const media::KeptResult& r : table.results) {
      const std::string line = media::resultLine(r);
      FUZZ_CHECK(line.find('\n') == std::string::npos);
      const std::optional<media::KeptResult> back = media::readResultLine(line);
      FUZZ_CHECK(back.has_value());
      FUZZ_CHECK(media::resultLine(*back) == line);
    }
    FUZZ_CHECK(!media::formatResultsTable(table).empty());
  }
  return 0;
}
