// Parsing the text .x models the battle loads (the parse itself, without the loaders' cache).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/mesh/xfile.h"

namespace {

// Reads the whole file once before timing, so each iteration times only ReadScene on the text; a
// missing file leaves the text empty and the benchmark skips.
void BM_ReadScene(benchmark::State& state, const char* file) {
  std::ifstream in(std::string(KALDO_DATA_DIR) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string contents = text.str();
  if (contents.empty()) {
    state.SkipWithError("no model (build the content first)");
    return;
  }
  std::string error;
  for (auto _ : state) {
    // A fresh Scene per iteration, so every parse starts from empty and its freeing is timed too.
    xfile::Scene scene;
    if (!xfile::ReadScene(contents, &scene, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * contents.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReadScene, unit, "XFILE/hero_mage.x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadScene, backdrop, "XFILE/mori.x")->Unit(benchmark::kMillisecond);
