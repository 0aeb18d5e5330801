// The costs of opening and saving a vault: the key derivation with the costs of a new vault,
// unlock of an empty and of a 10,000-item vault, to_bytes of 10,000 items, and merge_from of two
// 10,000-item copies (also at other sizes, to show that it grows linearly), and the Base64
// encoding and decoding of a large vault's payload that save and unlock include.
//
// Goals: unlock of the empty vault at most 1.1 x the bare derivation; to_bytes of 10,000 items
// at most a fifth of one derivation; the 10,000 x 10,000 merge well under a second.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/src/text/base64.h"
#include "core/src/vault/kdf.h"
#include "core/src/vault/open_vault.h"

namespace {

using qh::vault::Item;
using qh::vault::ItemKind;
using qh::vault::KdfParams;
using qh::vault::OpenVault;
using qh::vault::VaultData;

constexpr std::string_view kPassword = "correct horse battery staple";
constexpr std::array<std::uint8_t, 16> kSalt = {1, 2,  3,  4,  5,  6,  7,  8,
                                                9, 10, 11, 12, 13, 14, 15, 16};

// `count` login items of ordinary size; `stamp` is their updated_at.
VaultData make_items(std::size_t count, std::int64_t stamp) {
  VaultData data;
  data.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Item item;
    item.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    item.kind = ItemKind::Login;
    item.title = "Konto " + std::to_string(i);
    item.folder = i % 3 == 0 ? std::optional<std::string>("Arbeit") : std::nullopt;
    item.login.emplace();
    item.login->username = "user" + std::to_string(i);
    item.login->email = "user" + std::to_string(i) + "@example.org";
    item.login->password = "Xq7!vR2#pL9$wK4&" + std::to_string(i);
    item.login->url = "https://site" + std::to_string(i) + ".example/login";
    if (i % 5 == 0) {
      item.totp.emplace();
      item.totp->secret = "JBSWY3DPEHPK3PXP";
      item.totp->issuer = "Site";
    }
    item.created_at = 1700000000;
    item.updated_at = stamp;
    data.items.push_back(std::move(item));
  }
  data.folders = {"Arbeit", "Privat"};
  return data;
}

OpenVault make_vault(const VaultData& data, const KdfParams& costs = qh::vault::kDefaultKdfParams) {
  auto vault = OpenVault::create(kPassword, costs, qh::sys::system_random());
  if (!vault) throw std::runtime_error(vault.error().message());
  vault->merge_from(data);
  return std::move(*vault);
}

std::string file_of(OpenVault& vault) {
  auto bytes = vault.to_bytes();
  if (!bytes) throw std::runtime_error(bytes.error().message());
  return std::move(*bytes);
}

// The derivation runs one thread per lane, so the calling thread's CPU time is a small part of
// what the user waits for: the derivation and the unlocks run for their minimum time by the wall
// clock.
void BM_DeriveKeyDefaultCosts(benchmark::State& state) {
  for (auto _ : state) {
    auto key = qh::vault::derive_key(kPassword, kSalt, qh::vault::kDefaultKdfParams);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_DeriveKeyDefaultCosts)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_UnlockEmptyVault(benchmark::State& state) {
  OpenVault vault = make_vault({});
  const std::string bytes = file_of(vault);
  for (auto _ : state) {
    auto opened = OpenVault::unlock(bytes, kPassword);
    if (!opened) state.SkipWithError("unlock failed");
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_UnlockEmptyVault)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_ToBytes10kItems(benchmark::State& state) {
  OpenVault vault = make_vault(make_items(10'000, 5), {64, 1, 1});
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = vault.to_bytes();
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_ToBytes10kItems)->Unit(benchmark::kMillisecond);

void BM_Unlock10kItems(benchmark::State& state) {
  OpenVault vault = make_vault(make_items(10'000, 5));
  const std::string bytes = file_of(vault);
  for (auto _ : state) {
    auto opened = OpenVault::unlock(bytes, kPassword);
    if (!opened) state.SkipWithError("unlock failed");
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_Unlock10kItems)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// The vault file's payload field of a large vault: 5 MB of sealed bytes, encoded on each save
// and decoded on each unlock.
std::vector<std::uint8_t> payload_bytes() {
  std::vector<std::uint8_t> bytes(5'000'000);
  std::uint32_t x = 2463534242u;  // xorshift: bytes as evenly spread as a ciphertext's
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

void BM_Base64Encode5MB(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = payload_bytes();
  for (auto _ : state) {
    std::string text = qh::text::encode_base64(bytes);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_Base64Encode5MB)->Unit(benchmark::kMillisecond);

void BM_Base64Decode5MB(benchmark::State& state) {
  const std::string text = qh::text::encode_base64(payload_bytes());
  for (auto _ : state) {
    auto bytes = qh::text::decode_base64(text);
    if (!bytes) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Base64Decode5MB)->Unit(benchmark::kMillisecond);

// Two copies with the same ids, every other incoming item newer, plus as many new ones.
void BM_MergeFrom(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const VaultData base = make_items(count, 5);
  VaultData incoming = make_items(count, 5);
  for (std::size_t i = 0; i < count; i += 2) incoming.items[i].updated_at = 6;
  for (std::size_t i = 0; i < count; ++i) {
    incoming.items.push_back(incoming.items[i]);
    incoming.items.back().id += "-neu";
  }
  for (auto _ : state) {
    state.PauseTiming();
    // A vault is move-only: each round opens a fresh one (cheap costs) with the base items.
    OpenVault vault = make_vault(base, {64, 1, 1});
    state.ResumeTiming();
    vault.merge_from(incoming);
    benchmark::DoNotOptimize(vault.data().items.size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeFrom)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Whether the run has no timing to report: Benchmark 1.8 folded `error_occurred` into `skipped`.
template <typename Run>
bool has_no_timing(const Run& run) {
  if constexpr (requires { run.skipped; })
    return static_cast<bool>(run.skipped);
  else
    return run.error_occurred;
}

// Prints the goals' ratios after the usual table.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !has_no_timing(run)) {
        ms_[run.benchmark_name()] = run.GetAdjustedRealTime();  // in the run's unit (ms)
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_goals() const {
    const double derive = get("BM_DeriveKeyDefaultCosts/min_time:2.000/real_time");
    const double unlock = get("BM_UnlockEmptyVault/min_time:2.000/real_time");
    const double save = get("BM_ToBytes10kItems");
    const double merge = get("BM_MergeFrom/10000");
    std::printf("\nunlock of the empty vault / derive_key: %.3f (goal at most 1.1)\n",
                unlock / derive);
    std::printf("to_bytes of 10,000 items / derive_key: %.3f (goal at most 0.2)\n", save / derive);
    std::printf("merge_from of two 10,000-item copies: %.1f ms (goal well under 1000 ms)\n", merge);
  }

 private:
  double get(const std::string& name) const {
    auto found = ms_.find(name);
    return found == ms_.end() ? 0.0 : found->second;
  }
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_goals();
  benchmark::Shutdown();
  return 0;
}
