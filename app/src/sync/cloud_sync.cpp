#include "app/src/sync/cloud_sync.h"

#include "app/src/sync/service_replies.h"
#include "app/src/sync/service_request.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/token_lifetime.h"
#include "core/src/json/writer.h"
#include "core/src/sys/wipe.h"
#include "net/src/json_body.h"

namespace qh::sync {

namespace {

constexpr std::string_view kNotSignedIn = "Nicht mit Lumetra angemeldet.";
constexpr std::string_view kSessionExpired = "Sitzung abgelaufen — bitte neu anmelden.";
constexpr std::string_view kRefreshRefused = "Token-Refresh fehlgeschlagen — bitte neu anmelden.";
constexpr std::string_view kNoCloudBlob = "Server meldete einen Vault, lieferte aber keinen.";
constexpr std::string_view kCloudPasswordMismatch =
    "Master-Passwort passt nicht zum Cloud-Vault dieses Kontos.";
constexpr std::string_view kConflictLimit = "Sync-Konflikt — bitte erneut versuchen.";
constexpr std::string_view kFirstUploadConflict = "Unerwarteter Konflikt beim Erst-Upload.";

// Exchanges the refresh token for a new access token and stores the new tokens, unless the
// session has been signed out or replaced meanwhile: a sign-out during a sync is never undone.
std::expected<void, std::string> refresh_session(const SessionStore& sessions,
                                                 const std::filesystem::path& data_folder,
                                                 const ServiceEndpoints& endpoints,
                                                 const Clock& clock, Session& session) {
  const net::FormField fields[] = {
      {"grant_type", "refresh_token"},
      {"refresh_token", session.refresh_token},
      {"client_id", CLIENT_ID},
  };
  auto response = send_to_service(token_request(endpoints, fields));
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->success()) return fail(kRefreshRefused);
  std::optional<TokenResp> reply = read_token_resp(response->body);
  if (!reply) return fail(net::kDecodeText);

  const std::int64_t expires_at = token_expires_at(clock.now(), reply->expires_in);
  auto saved = sessions.update(data_folder, [&](Session& stored) {
    if (stored.sub != session.sub || stored.refresh_token != session.refresh_token) return false;
    stored.access_token = reply->access_token;
    if (!reply->refresh_token.empty()) stored.refresh_token = reply->refresh_token;
    stored.expires_at = expires_at;
    return true;
  });
  if (!saved) return std::unexpected(std::move(saved.error()));
  if (!*saved && !sessions.load(data_folder)) return fail(kNotSignedIn);
  sys::wipe(session.access_token);
  session.access_token = std::move(reply->access_token);
  return {};
}

std::expected<MetaResp, std::string> fetch_meta(const ServiceEndpoints& endpoints,
                                                const std::string& access_token) {
  auto response = send_to_service(
      bearer_request(net::Method::Get, endpoints.vault_base_url + "/v1/meta", access_token));
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->success()) return std::unexpected(with_status("meta", response->status));
  std::optional<MetaResp> meta = read_meta_resp(response->body);
  if (!meta) return fail(net::kDecodeText);
  return *meta;
}

struct CloudCopy {
  std::string text;
  std::uint64_t revision = 0;
};

std::expected<CloudCopy, std::string> download_blob(const ServiceEndpoints& endpoints,
                                                    const std::string& access_token) {
  auto response = send_to_service(
      bearer_request(net::Method::Get, endpoints.vault_base_url + "/v1/blob", access_token));
  if (!response) return std::unexpected(std::move(response.error()));
  if (response->status == 404) return fail(kNoCloudBlob);
  if (!response->success()) return std::unexpected(with_status("blob get", response->status));
  auto reply = net::json_body(response->body);
  if (!reply) return std::unexpected(std::move(reply.error().text));
  return CloudCopy{reply_blob(*reply), reply_revision(*reply)};
}

// One merge attempt: the fresh cloud copy with the local data merged in, sealed and uploaded.
// None when the upload met a conflict.
std::expected<std::optional<SyncOutcome>, std::string> merge_attempt(
    const SessionStore& sessions, const std::filesystem::path& data_folder,
    const ServiceEndpoints& endpoints, const std::string& access_token,
    const std::string& master_password, const vault::VaultData& local, sys::RandomSource& random) {
  auto cloud = download_blob(endpoints, access_token);
  if (!cloud) return std::unexpected(std::move(cloud.error()));
  auto merged = vault::OpenVault::unlock(cloud->text, master_password);
  if (!merged) return fail(kCloudPasswordMismatch);
  merged->merge_from(local);
  auto bytes = merged->to_bytes(random);
  if (!bytes) return std::unexpected(bytes.error().message());

  auto put = put_blob(endpoints, access_token, *bytes, cloud->revision);
  if (!put) return std::unexpected(std::move(put.error()));
  if (std::holds_alternative<Conflict>(*put)) return std::optional<SyncOutcome>();
  const std::uint64_t revision = std::get<Stored>(*put).revision;
  if (auto noted = sessions.set_last_revision(data_folder, revision); !noted) {
    return std::unexpected(std::move(noted.error()));
  }
  return std::optional<SyncOutcome>(SyncOutcome{std::move(*merged), std::move(*bytes), revision});
}

std::expected<SyncOutcome, std::string> first_upload(const SessionStore& sessions,
                                                     const std::filesystem::path& data_folder,
                                                     const ServiceEndpoints& endpoints,
                                                     const std::string& access_token,
                                                     const std::string& file_bytes) {
  auto put = put_blob(endpoints, access_token, file_bytes, 0);
  if (!put) return std::unexpected(std::move(put.error()));
  if (std::holds_alternative<Conflict>(*put)) return fail(kFirstUploadConflict);
  const std::uint64_t revision = std::get<Stored>(*put).revision;
  if (auto noted = sessions.set_last_revision(data_folder, revision); !noted) {
    return std::unexpected(std::move(noted.error()));
  }
  return SyncOutcome{std::nullopt, std::nullopt, revision};
}

}  // namespace

std::expected<PutResult, std::string> put_blob(const ServiceEndpoints& endpoints,
                                               const std::string& access_token,
                                               const std::string& bytes,
                                               std::uint64_t base_revision) {
  // The members in ascending order of their keys.
  std::string body = "{\"base_revision\":";
  json::write_u64(body, base_revision);
  body += ",\"blob\":";
  json::write_string(body, bytes);
  body += ",\"device\":";
  json::write_string(body, kDeviceLabel);
  body += '}';

  net::Request request =
      bearer_request(net::Method::Put, endpoints.vault_base_url + "/v1/blob", access_token);
  net::set_json_body(request, std::move(body));
  auto response = send_to_service(request);
  if (!response) return std::unexpected(std::move(response.error()));
  if (response->status == 409) return Conflict{};
  if (!response->success()) {
    return std::unexpected("blob put (" + std::to_string(response->status) + ")");
  }
  auto reply = net::json_body(response->body);
  if (!reply) return std::unexpected(std::move(reply.error().text));
  return Stored{reply_revision(*reply)};
}

std::expected<SyncOutcome, std::string> run_sync(const SessionStore& sessions,
                                                 const std::filesystem::path& data_folder,
                                                 const ServiceEndpoints& endpoints,
                                                 const Clock& clock, sys::RandomSource& random,
                                                 std::string master_password,
                                                 vault::VaultData local, std::string file_bytes) {
  const sys::WipeOnExit password_wipe(master_password);
  std::optional<Session> session = sessions.load(data_folder);
  if (!session) return fail(kNotSignedIn);
  const sys::WipeOnExit access_wipe(session->access_token);
  const sys::WipeOnExit refresh_wipe(session->refresh_token);

  if (token_expired(clock.now(), session->expires_at)) {
    if (session->refresh_token.empty()) return fail(kSessionExpired);
    if (auto refreshed = refresh_session(sessions, data_folder, endpoints, clock, *session);
        !refreshed) {
      return std::unexpected(std::move(refreshed.error()));
    }
  }
  const std::string& access_token = session->access_token;

  auto meta = fetch_meta(endpoints, access_token);
  if (!meta) return std::unexpected(std::move(meta.error()));
  if (!meta->exists)
    return first_upload(sessions, data_folder, endpoints, access_token, file_bytes);

  for (int attempt = 0; attempt < kMaxMergeAttempts; ++attempt) {
    auto outcome = merge_attempt(sessions, data_folder, endpoints, access_token, master_password,
                                 local, random);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (*outcome) return std::move(**outcome);
  }
  return fail(kConflictLimit);
}

}  // namespace qh::sync
