#include "app/src/sync/sign_in.h"

#include <sodium.h>

#include <chrono>

#include "app/src/sync/authorization_url.h"
#include "app/src/sync/callback_page.h"
#include "app/src/sync/pkce.h"
#include "app/src/sync/service_request.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/token_lifetime.h"
#include "core/src/model/error.h"
#include "core/src/sys/wipe.h"
#include "net/src/json_body.h"
#include "net/src/loopback_listener.h"

namespace qh::sync {

namespace {

constexpr std::string_view kRandomMissing = "Zufallsquelle fehlt";
constexpr std::string_view kStateMismatch = "state stimmt nicht (CSRF-Schutz).";
constexpr std::string_view kNoCode = "Kein Autorisierungscode erhalten.";
constexpr std::string_view kNoSub = "userinfo lieferte keinen sub.";

// Byte for byte, in time that depends only on the lengths: the state guards against a forged
// callback, so its comparison must not tell an attacker how much of a guess was right.
bool same_state(std::string_view received, std::string_view expected) {
  if (received.size() != expected.size() || expected.empty()) return false;
  return sodium_memcmp(received.data(), expected.data(), expected.size()) == 0;
}

std::string redirect_uri_for(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::expected<TokenResp, std::string> exchange_code(const ServiceEndpoints& endpoints,
                                                    const std::string& code,
                                                    const std::string& redirect_uri,
                                                    const std::string& verifier) {
  const net::FormField fields[] = {
      {"grant_type", "authorization_code"}, {"code", code},
      {"redirect_uri", redirect_uri},       {"client_id", CLIENT_ID},
      {"code_verifier", verifier},
  };
  auto response = send_to_service(token_request(endpoints, fields));
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->success()) {
    return std::unexpected(with_status("Token-Tausch fehlgeschlagen", response->status) + ".");
  }
  std::optional<TokenResp> reply = read_token_resp(response->body);
  if (!reply) return fail(net::kDecodeText);
  return std::move(*reply);
}

}  // namespace

std::expected<AccountIdentity, std::string> fetch_userinfo(const ServiceEndpoints& endpoints,
                                                           const std::string& access_token) {
  auto response = send_to_service(
      bearer_request(net::Method::Get, endpoints.account_base_url + "/userinfo", access_token));
  if (!response) return std::unexpected(std::move(response.error()));
  if (!response->success()) {
    return std::unexpected(with_status("userinfo fehlgeschlagen", response->status) + ".");
  }
  auto reply = net::json_body(response->body);
  if (!reply) return std::unexpected(std::move(reply.error().text));
  std::optional<AccountIdentity> identity = read_account_identity(*reply);
  if (!identity) return fail(kNoSub);
  return std::move(*identity);
}

std::expected<Session, std::string> run_login(const SessionStore& sessions,
                                              const std::filesystem::path& data_folder,
                                              const ServiceEndpoints& endpoints,
                                              const SignInOptions& options,
                                              sys::RandomSource& random, const Clock& clock) {
  // Steps 1 to 3: the verifier, its challenge, the state.
  std::optional<PkceValues> pkce = make_pkce_values(random);
  if (!pkce) return fail(kRandomMissing);

  auto listener =
      net::LoopbackListener::bind(options.port, callback_page(kPageTitle, kWaitingText));
  if (!listener) {
    return std::unexpected("Loopback-Port " + std::to_string(options.port) +
                           " belegt: " + listener.error());
  }
  const std::string redirect_uri = redirect_uri_for(listener->port());

  const std::string url =
      authorization_url(endpoints.account_base_url, redirect_uri, pkce->state, pkce->challenge);
  if (auto opened = options.open_url(url); !opened) {
    return std::unexpected("Browser konnte nicht geöffnet werden: " + opened.error());
  }

  // Without a callback in time this one gives up.
  const auto deadline = std::chrono::steady_clock::now() + options.wait_bound;
  auto callback = listener->wait_for_callback(deadline);
  if (!callback) return fail(kSignInCancelled);
  net::CallbackValues& values = callback->values;
  const sys::WipeOnExit code_wipe(values.code);
  if (!same_state(values.state, pkce->state)) {
    net::send_page(std::move(callback->connection), callback_page(kErrorTitle, kWrongStateText));
    return fail(kStateMismatch);
  }
  if (values.code.empty()) {
    net::send_page(std::move(callback->connection), callback_page(kErrorTitle, kNoCodeText));
    return fail(kNoCode);
  }
  net::send_page(std::move(callback->connection), callback_page(kPageTitle, kSignedInText));

  auto tokens = exchange_code(endpoints, values.code, redirect_uri, pkce->verifier);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  auto identity = fetch_userinfo(endpoints, tokens->access_token);
  if (!identity) return std::unexpected(std::move(identity.error()));
  const std::uint64_t now = clock.now();

  // The cloud revision of whatever session this one replaces is carried over.
  std::uint64_t last_revision = 0;
  if (std::optional<Session> previous = sessions.load(data_folder)) {
    last_revision = previous->last_revision;
    sys::wipe(previous->access_token);
    sys::wipe(previous->refresh_token);
  }
  Session session{
      .sub = std::move(identity->sub),
      .name = std::move(identity->name),
      .access_token = std::move(tokens->access_token),
      .refresh_token = std::move(tokens->refresh_token),
      .expires_at = token_expires_at(now, tokens->expires_in),
      .last_revision = last_revision,
  };
  if (auto saved = sessions.save(data_folder, session); !saved) {
    sys::wipe(session.access_token);
    sys::wipe(session.refresh_token);
    return std::unexpected(std::move(saved.error()));
  }
  return session;
}

}  // namespace qh::sync
