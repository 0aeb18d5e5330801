// What a user waits for after clicking the update button: a 30 MB package downloaded from the
// update server, its signature checked and the executable replaced. The floor is downloading
// the same package and hashing it once; the install may take at most 1.3 times that.
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/src/json/writer.h"
#include "harness/https_fixture.h"
#include "net/src/http_client.h"
#include "shell/src/updater/updater.h"

namespace {

using namespace qh::shell;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kPackageBytes = 30u << 20;
constexpr int kRounds = 7;
constexpr double kGoal = 1.3;

class HashingSink final : public qh::net::BodySink {
 public:
  HashingSink() { crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX); }
  bool on_head(int, std::optional<std::uint64_t>) override { return true; }
  bool on_chunk(std::span<const std::uint8_t> chunk) override {
    crypto_generichash_update(&state_, chunk.data(), chunk.size());
    received += chunk.size();
    return true;
  }
  std::size_t received = 0;

 private:
  crypto_generichash_state state_{};
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  if (std::getenv("QH_SOURCE_DIR") == nullptr) ::setenv("QH_SOURCE_DIR", QH_SOURCE_DIR, 1);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  qh::testing::TempFolder folder;
  const qh::testing::TestAuthority authority(folder.path());
  const qh::testing::SigningKey key(folder.path(), "release");
  const auto package = folder.path() / "quillhaven-0.3.0";
  std::string bytes(kPackageBytes, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  qh::testing::write_file(package, bytes);
  const std::string signature = key.sign(package);

  qh::testing::UpdateServer server(authority, folder.path() / "routes.json");
  std::string routes = R"({"/latest.json":{"body":)";
  std::string manifest = R"({"version":"0.3.0","url":")" + server.url("/package") +
                         R"(","signature":")" + signature + "\"}";
  qh::json::write_string(routes, manifest);
  routes += R"(},"/package":{"file":)";
  qh::json::write_string(routes, package.string());
  routes += "}}";
  server.routes(routes);

  std::filesystem::create_directory(folder.path() / "bin");
  const auto target = folder.path() / "bin" / "quillhaven";
  UpdaterConfig config;
  config.endpoints = {server.url("/latest.json")};
  config.key = *parse_minisign_public_key(key.pubkey());
  config.ca_file = authority.ca_file.string();
  config.target = target;

  std::vector<double> floor_ms, install_ms;
  for (int round = 0; round < kRounds; ++round) {
    qh::net::Request request;
    request.url = server.url("/package");
    qh::net::ClientOptions options;
    options.https_only = true;
    options.ca_file = authority.ca_file.string();
    HashingSink sink;
    auto start = Clock::now();
    const auto status = qh::net::send_streaming(request, sink, options);
    floor_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!status || sink.received != kPackageBytes) {
      std::fprintf(stderr, "bench_update_install: the plain download failed\n");
      return 1;
    }

    qh::testing::write_file(target, "old program");
    ::chmod(target.c_str(), 0755);
    Updater updater(config);
    if (!updater.check()) return 1;
    start = Clock::now();
    const auto installed = updater.download_and_install(1, [](const DownloadEvent&) {});
    install_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!installed) {
      std::fprintf(stderr, "bench_update_install: %s\n", installed.error().c_str());
      return 1;
    }
  }
  const double floor = median(floor_ms);
  const double install = median(install_ms);
  std::printf("update install of a %zu MiB package, median of %d rounds\n", kPackageBytes >> 20,
              kRounds);
  std::printf("  download + one hash: %8.1f ms\n", floor);
  std::printf("  download + verify + replace: %8.1f ms\n", install);
  std::printf("  ratio %.2f (goal <= %.1f): %s\n", install / floor, kGoal,
              install / floor <= kGoal ? "met" : "MISSED");
  return 0;
}
