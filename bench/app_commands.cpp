// The command paths the page calls most: the listing after every change, the one-time code once
// a second per entry, and a save into a large vault.
//
// Goals: list_items over 10,000 items under 20 ms; totp_code under 20 us; save_item into a
// 10,000-item vault (seal and atomic write) under 50 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/src/lib/dispatcher.h"
#include "app/src/lib/services.h"
#include "app/src/sync/session_store.h"
#include "core/src/vault/open_vault.h"

namespace {

using qh::app::AppState;
using qh::app::Services;

constexpr int kItems = 10'000;

class Fixture {
 public:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qh-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    app_ = qh::shell::AppHandle("org.quillhaven.bench", dir_, nullptr);
    services_.sessions = qh::sync::program_session_store("org.quillhaven.bench");
    auto created =
        qh::vault::OpenVault::create("benchmark password", {8, 1, 1}, qh::sys::system_random());
    state.open_vault.emplace(std::move(*created));
    const char* words[] = {"Bank", "mail", "Ärzte", "zoo", "Git", "shop", "Öffis", "cloud"};
    for (int i = 0; i < kItems; ++i) {
      qh::vault::Item item;
      item.title = std::string(words[i % 8]) + " " + std::to_string((i * 7919) % kItems);
      item.favorite = i % 13 == 0;
      item.login = qh::vault::LoginData{"user" + std::to_string(i),
                                        "u@example.org",
                                        "correct horse battery",
                                        "https://example.org/login",
                                        "",
                                        {}};
      if (i % 4 == 0) {
        item.totp = qh::vault::TotpData{"JBSWY3DPEHPK3PXP", "Example", "user", {}, 6, 30};
      }
      if (i == kItems / 2) item.id = "the-totp-entry";
      (void)state.open_vault->add_item(std::move(item), 1'700'000'000);
    }
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Reads the payload as the bridge does, dispatches, and checks that the call succeeded.
  std::size_t call(const char* name, std::string_view payload) {
    std::size_t answered = 0;
    bool ok = false;
    qh::shell::Call call{name, qh::shell::payload_from_text(payload),
                         qh::shell::Resolver([&](bool success, std::string body) {
                           ok = success;
                           answered = body.size();
                         }),
                         app_};
    qh::app::dispatch_command(call, state, services_);
    return ok ? answered : 0;
  }

  AppState state;

 private:
  std::filesystem::path dir_;
  qh::shell::AppHandle app_;
  Services services_;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_list_items_10000(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::size_t bytes = f.call("list_items", "{}");
    if (bytes == 0) state.SkipWithError("list_items failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_list_items_10000)->Unit(benchmark::kMillisecond);

void BM_totp_code(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::size_t bytes = f.call("totp_code", R"({"id":"the-totp-entry"})");
    if (bytes == 0) state.SkipWithError("totp_code failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["goal_us"] = 20;
}
BENCHMARK(BM_totp_code)->Unit(benchmark::kMicrosecond);

void BM_save_item_into_10000(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::size_t bytes = f.call(
        "save_item",
        R"({"item":{"id":"edited","kind":"login","title":"Edited","login":{"username":"me"}}})");
    if (bytes == 0) state.SkipWithError("save_item failed");
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_save_item_into_10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
