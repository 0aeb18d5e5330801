#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/src/sync/clock.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/sync_settings.h"
#include "core/src/model/item.h"
#include "core/src/sys/random.h"
#include "core/src/vault/open_vault.h"

namespace qh::sync {

// What a sync hands back: after a merge the merged cloud copy with the exact bytes that the
// service stored; after a first upload neither. `revision` is the service's number for the
// stored upload.
struct SyncOutcome {
  std::optional<vault::OpenVault> merged;
  std::optional<std::string> file_text;
  std::uint64_t revision = 0;
};

// The answer to an upload: stored under the service's revision, or refused because the base
// revision is no longer the current one.
struct Stored {
  std::uint64_t revision = 0;
};
struct Conflict {};
using PutResult = std::variant<Stored, Conflict>;

// At most this many merge attempts after conflicts.
inline constexpr int kMaxMergeAttempts = 4;
inline constexpr std::string_view kDeviceLabel = "desktop";

// Brings the local vault and the account's cloud copy together: the session (refreshed when
// its token has expired), the meta request, then a first upload or up to four rounds of
// download, merge into the cloud copy, seal and upload. Works on its own copies only and
// touches no local vault file; the session is the one of `sessions` in `data_folder`. Errors are
// the German texts of the sync or the client's texts.
std::expected<SyncOutcome, std::string> run_sync(const SessionStore& sessions,
                                                 const std::filesystem::path& data_folder,
                                                 const ServiceEndpoints& endpoints,
                                                 const Clock& clock, sys::RandomSource& random,
                                                 std::string master_password,
                                                 vault::VaultData local, std::string file_bytes);

// PUT of the vault file bytes on `base_revision`; 409 is the conflict.
std::expected<PutResult, std::string> put_blob(const ServiceEndpoints& endpoints,
                                               const std::string& access_token,
                                               const std::string& bytes,
                                               std::uint64_t base_revision);

}  // namespace qh::sync
