// Serving the packed page: one request decompresses its file anew. The counters report the size
// of the whole packed set (goal: under 50,075 compressed bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>

#include "shell/src/assets/asset_set.h"
#include "shell/src/assets/embedded.h"

namespace {

using qh::shell::AssetEntry;
using qh::shell::AssetSet;

const AssetSet& page() {
  static const AssetSet assets(qh::shell::embedded_asset_table());
  return assets;
}

void BM_PackedSetSize(benchmark::State& state) {
  std::size_t plain = 0;
  std::size_t packed = 0;
  for (auto _ : state) {
    plain = 0;
    packed = 0;
    for (const AssetEntry& entry : page().entries()) {
      plain += page().get(entry.path)->size();
      packed += entry.data.size();
    }
  }
  state.counters["files"] = static_cast<double>(page().entries().size());
  state.counters["plain_bytes"] = static_cast<double>(plain);
  state.counters["compressed_bytes"] = static_cast<double>(packed);
  std::cout << "packed page: " << page().entries().size() << " files, " << plain << " bytes in "
            << packed << " compressed bytes (goal: under 50075)\n";
}
BENCHMARK(BM_PackedSetSize)->Iterations(1);

void BM_ServePageShell(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qh::shell::serve_asset(page(), "/"));
}
BENCHMARK(BM_ServePageShell);

void BM_ServeLargestFile(benchmark::State& state) {
  const auto entries = page().entries();
  const AssetEntry& largest =
      *std::max_element(entries.begin(), entries.end(),
                        [](const auto& a, const auto& b) { return a.data.size() < b.data.size(); });
  for (auto _ : state) benchmark::DoNotOptimize(qh::shell::serve_asset(page(), largest.path));
  state.SetLabel(std::string(largest.path));
}
BENCHMARK(BM_ServeLargestFile);

}  // namespace

BENCHMARK_MAIN();
