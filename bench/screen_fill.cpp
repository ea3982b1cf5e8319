// Flood fills over large regions: the whole screen, and a tiled band like the age diagram's.
#include <benchmark/benchmark.h>

#include "console/console.h"

namespace {

using namespace tonalvia;

// A host whose clock never moves: the fills are measured alone.
class StillHost : public Host {
 public:
  Time now() override { return 0; }
  void waitUntil(Time) override {}
  void noKeyWaiting() override {}
  void waitForToneSlot() override {}
};

void BM_PaintWholeScreen(benchmark::State& state) {
  StillHost host;
  Console pc(host);
  pc.setGraphicsMode();
  int colour = 1;
  for (auto _ : state) {
    // Alternate the colour so that every round fills all 307200 pixels again.
    pc.paint(320, 240, static_cast<Number>(colour), 15);
    colour = colour == 1 ? 2 : 1;
    benchmark::DoNotOptimize(pc.screen().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_PaintWholeScreen)->Unit(benchmark::kMicrosecond);

void BM_PaintTileLargeRegion(benchmark::State& state) {
  StillHost host;
  Console pc(host);
  pc.setGraphicsMode();
  const std::string band("\x00\xFF\x55\xFF", 4);
  // A wavy closed band of about 600 x 400 pixels, its border colour 10 also in the tile.
  auto outline = [&pc] {
    pc.clearScreen();
    pc.drawBox(10, 10, 629, 469, 10);
    for (int x = 100; x < 600; x += 40) pc.drawLine(x, 10, x + 20, 300, 10);
  };
  for (auto _ : state) {
    // The stripes hold the border colour, so each round needs the untouched outline again.
    state.PauseTiming();
    outline();
    state.ResumeTiming();
    pc.paintTile(50, 400, band, 10);
    benchmark::DoNotOptimize(pc.screen().pixels.data());
  }
}
BENCHMARK(BM_PaintTileLargeRegion)->Unit(benchmark::kMicrosecond);

void BM_PaintTileWholeScreen(benchmark::State& state) {
  StillHost host;
  Console pc(host);
  pc.setGraphicsMode();
  const std::string band("\x00\xFF\x55\xFF", 4);
  for (auto _ : state) {
    pc.paintTile(320, 240, band, 3);
    benchmark::DoNotOptimize(pc.screen().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight);
}
BENCHMARK(BM_PaintTileWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
