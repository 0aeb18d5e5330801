#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/src/updater/semver.h"

namespace qh::shell {

// The platform whose entry of `platforms` this build reads.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

// What the update manifest offers this platform.
struct Release {
  std::string version;  // as the manifest writes it
  SemVer semver;
  std::string notes;     // empty when the manifest has none
  std::string pub_date;  // empty when the manifest has none
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
};

// Reads the manifest: `version` (a semantic version), optional `notes` and `pub_date`, and the
// `url` and `signature` of `platforms`' entry for `platform`, else those at the top level.
std::expected<Release, std::string> parse_manifest(std::string_view json,
                                                   std::string_view platform = kUpdatePlatform);

}  // namespace qh::shell
