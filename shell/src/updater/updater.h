#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/src/updater/manifest.h"
#include "shell/src/updater/minisign.h"
#include "shell/src/updater/semver.h"

namespace qh::shell {

// The version this build of the program is, from the build; an offered update must be newer.
inline constexpr std::string_view kRunningVersion = QH_PROGRAM_VERSION;

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // asked in order until one answers
  MinisignPublicKey key;
  std::string ca_file;           // trusted certificates in place of the system store
  std::filesystem::path target;  // the executable that an install replaces; empty: none
  std::string running_version = std::string(kRunningVersion);
  std::chrono::milliseconds check_limit{20'000};
  std::chrono::milliseconds download_head_limit{20'000};
  // A whole package on a slow line.
  std::chrono::milliseconds download_body_limit{15 * 60'000};
  // A download that brings no byte for this long has stalled and ends, so the page does not
  // show an install in progress for a quarter of an hour.
  std::chrono::milliseconds download_stall_limit{30'000};
  std::uint64_t max_manifest_bytes = 1 << 20;
  std::uint64_t max_package_bytes = 512ull << 20;
};

// The events of one download, in this order: Started once, Progress for every piece received,
// Finished once the whole package is there and its signature holds.
struct DownloadEvent {
  enum class Kind : std::uint8_t { Started, Progress, Finished };
  Kind kind;
  std::optional<std::uint64_t> length;  // Started: the announced size; Progress: this piece
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// The JSON message of an event as the page's channel receives it:
// {"event":"Started","data":{"contentLength":N}}, {"event":"Progress","data":{"chunkLength":N}},
// {"event":"Finished"}.
std::string download_event_json(const DownloadEvent& event);

// Checks for, downloads and installs updates. Safe to use from several threads.
class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // The update record {"rid","currentVersion","version","date","notes"} of a newer release, kept
  // under its rid for a later download; "null" when there is none.
  std::expected<std::string, std::string> check();

  // Downloads the update and checks its signature; the verified package is kept under its rid.
  std::expected<void, std::string> download(std::uint32_t rid, const DownloadListener& listener);
  // Replaces the target with the package that download() verified.
  std::expected<void, std::string> install(std::uint32_t rid);
  std::expected<void, std::string> download_and_install(std::uint32_t rid,
                                                        const DownloadListener& listener);

 private:
  struct Pending {
    Release release;
    std::optional<std::vector<std::uint8_t>> package;  // verified, not yet installed
  };

  std::expected<std::optional<Release>, std::string> ask(const std::string& endpoint) const;
  std::expected<std::vector<std::uint8_t>, std::string> fetch_verified(
      const Release& release, const DownloadListener& listener) const;
  std::expected<Release, std::string> pending_release(std::uint32_t rid);

  UpdaterConfig config_;
  SemVer running_;
  std::mutex mutex_;
  std::map<std::uint32_t, Pending> pending_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace qh::shell
