// What a user waits for in the cloud features, against the local fake services (run inside
// scripts/with-keyring.sh: the session store needs a Secret Service):
//
// - sync_now of a 1,000-entry vault that merges with a 1,000-entry cloud copy (500 entries in
//   common), from the call to its answer. It must do one key derivation (opening the cloud copy
//   with the master password; sealing and writing derive none). Goal: at most 1.5 x the bare
//   derivation with the costs of a new vault.
// - sync_login from the moment the opener is called to the AccountInfo answer, less the
//   stand-in browser's own time (its two page visits, the authorization request and the
//   callback). Goal: at most 50 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/src/lib/dispatcher.h"
#include "app/src/lib/services.h"
#include "app/src/sync/session_store.h"
#include "core/src/vault/kdf.h"
#include "core/src/vault/open_vault.h"
#include "harness/fake_services.h"

namespace {

using Clock = std::chrono::steady_clock;
using qh::vault::OpenVault;

constexpr int kRounds = 5;
constexpr const char* kPassword = "benchmark master password";

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

OpenVault vault_with(std::size_t first, std::size_t count, std::int64_t stamp) {
  auto vault = OpenVault::create(kPassword, qh::vault::kDefaultKdfParams, qh::sys::system_random());
  if (!vault) throw std::runtime_error("vault");
  for (std::size_t i = first; i < first + count; ++i) {
    qh::vault::Item item;
    item.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    item.title = "Konto " + std::to_string(i);
    item.login = qh::vault::LoginData{"user" + std::to_string(i),
                                      "user@example.org",
                                      "Xq7!vR2#pL9$wK4&" + std::to_string(i),
                                      "https://site.example/login",
                                      "",
                                      {}};
    (void)vault->add_item(std::move(item), stamp);
  }
  return std::move(*vault);
}

class Bench {
 public:
  Bench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qh-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    app_ = qh::shell::AppHandle("org.quillhaven.bench", dir_, nullptr);
    services_.sessions = qh::sync::program_session_store("org.quillhaven.bench");
    services_.endpoints = {fakes.account_base_url(), fakes.vault_base_url()};
  }
  ~Bench() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Dispatches and waits for the answer; empty when the call failed.
  std::string call(const char* name) {
    auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto future = answer->get_future();
    qh::shell::Call call{name, qh::shell::payload_from_text("{}"),
                         qh::shell::Resolver([answer](bool ok, std::string body) {
                           answer->set_value({ok, std::move(body)});
                         }),
                         app_};
    qh::app::dispatch_command(call, state, services_);
    auto [ok, body] = future.get();
    if (!ok) std::fprintf(stderr, "%s failed: %s\n", name, body.c_str());
    return ok ? body : std::string();
  }

  void write_session(const std::string& access_token) {
    FILE* f = std::fopen((dir_ / "sync_session.json").c_str(), "w");
    std::fprintf(f,
                 R"({"sub":"lumetra-user-1","name":"B","access_token":"%s","refresh_token":"",)"
                 R"("expires_at":4000000000,"last_revision":0})",
                 access_token.c_str());
    std::fclose(f);
  }

  qh::testing::FakeServices fakes;
  qh::app::AppState state;
  qh::app::Services services_;

 private:
  std::filesystem::path dir_;
  qh::shell::AppHandle app_;
};

void sync_figures(Bench& b) {
  const OpenVault local = vault_with(0, 1000, 1'700'000'100);
  OpenVault cloud = vault_with(500, 1000, 1'700'000'000);
  const std::string cloud_bytes = *cloud.to_bytes();
  b.fakes.accept_token("bench-token");
  b.write_session("bench-token");

  std::vector<double> kdf;
  std::vector<double> sync;
  for (int round = 0; round < kRounds; ++round) {
    const auto k0 = Clock::now();
    auto key = qh::vault::derive_key(kPassword, local.salt(), qh::vault::kDefaultKdfParams);
    kdf.push_back(ms(Clock::now() - k0));
    if (!key) throw std::runtime_error("derive_key");

    b.fakes.seed_vault(qh::testing::kDefaultSub, 1, cloud_bytes);
    // A vault is move-only: each round opens a fresh copy of the same entries.
    b.state.open_vault.emplace(vault_with(0, 1000, 1'700'000'100));
    b.state.master_password = kPassword;
    const auto s0 = Clock::now();
    const std::string report = b.call("sync_now");
    sync.push_back(ms(Clock::now() - s0));
    if (report.find("\"item_count\":1500") == std::string::npos) {
      std::fprintf(stderr, "unexpected report %s\n", report.c_str());
      return;
    }
  }
  const double ratio = median(sync) / median(kdf);
  std::printf("sync_now, 1,000 local x 1,000 cloud entries (1 key derivation)\n");
  std::printf("  key derivation (64 MiB, t=3, p=4): median %.1f ms\n", median(kdf));
  std::printf("  sync_now, call to answer:          median %.1f ms\n", median(sync));
  std::printf("  ratio %.2f, goal <= 1.50: %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
}

void sign_in_figures(Bench& b) {
  std::vector<double> overhead;
  std::vector<double> browser;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point opened;
    auto browser_time = std::make_shared<std::promise<Clock::duration>>();
    auto browser_done = browser_time->get_future();
    b.services_.sign_in.port = 0;
    b.services_.sign_in.open_url =
        [&, browser_time](const std::string& url) -> std::expected<void, std::string> {
      opened = Clock::now();
      const std::string marker = "redirect_uri=http%3A%2F%2F127.0.0.1%3A";
      const std::string port = url.substr(url.find(marker) + marker.size(), 5);
      const std::string redirect =
          "http://127.0.0.1:" + std::to_string(std::stoi(port)) + "/callback";
      b.fakes.set_settings(R"({"redirect_uri":")" + redirect + R"("})");
      // The stand-in browser: the authorization request, then the redirect to the callback.
      std::thread([url, browser_time] {
        const auto t0 = Clock::now();
        qh::testing::HttpAnswer authorized = qh::testing::http_request(url);
        const std::size_t at = authorized.head.find("Location: ");
        const std::size_t end = authorized.head.find("\r\n", at);
        qh::testing::http_request(authorized.head.substr(at + 10, end - at - 10));
        browser_time->set_value(Clock::now() - t0);
      }).detach();
      return {};
    };
    const std::string info = b.call("sync_login");
    const double total = ms(Clock::now() - opened);
    if (info.empty()) return;
    const double own = ms(browser_done.get());
    browser.push_back(own);
    overhead.push_back(total - own);
  }
  std::printf("sync_login against the fakes, opener to AccountInfo\n");
  std::printf("  stand-in browser's own time: median %.1f ms\n", median(browser));
  std::printf("  beyond it:                   median %.1f ms, goal <= 50 ms: %s\n",
              median(overhead), median(overhead) <= 50 ? "met" : "MISSED");
}

}  // namespace

int main() {
  Bench bench;
  if (!bench.fakes.running()) {
    std::fprintf(stderr, "fake services: %s\n", bench.fakes.start_error().c_str());
    return 1;
  }
  sync_figures(bench);
  sign_in_figures(bench);
  return 0;
}
