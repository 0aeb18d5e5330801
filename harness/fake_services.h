#pragma once

// The fake account and cloud vault services (services.mjs) as a child process of a native
// test: started on construction, killed on destruction, driven through their control port.
// tests/fakes/README.md describes the switches and the log.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/child_process.h"
#include "harness/loopback_http.h"

namespace qh::testing {

// The account the fake account service signs everyone in as, unless a test sets another.
inline constexpr std::string_view kDefaultSub = "lumetra-user-1";
inline constexpr std::string_view kDefaultName = "Testnutzerin";

// One request that reached the account or the vault service, as sent.
struct LoggedRequest {
  std::string service;   // "account" or "vault"
  std::string endpoint;  // authorize, token, userinfo, meta, blob_get, blob_put or unknown
  std::string method;
  std::string target;  // path and query exactly as sent
  std::string http_version;
  // In the order and spelling sent; the bearer token shows as "[label]" (see the README).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::uint64_t connection = 0;  // the same number for requests that shared a connection
  double at_ms = 0;              // arrival, in milliseconds since the fakes' process started
  int status = 0;                // of the answer; 0 while none has been given
  bool faulted = false;          // a switch shaped the answer

  // The value of the first header of that name (compared without regard to ASCII case).
  std::optional<std::string> header(std::string_view name) const;
  // Every header of that name.
  std::size_t header_count(std::string_view name) const;
};

// The vault file that the vault service keeps for one account.
struct StoredVault {
  std::uint64_t revision = 0;
  std::string blob;
  std::string device;  // empty when seeded without one
};

class FakeServices {
 public:
  // Starts the fakes; `settings_json`, a JSON object or empty, changes the account service's
  // settings from the start (for example {"redirect_uri":"http://127.0.0.1:5000/callback"}).
  explicit FakeServices(std::string_view settings_json = "");
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  // Empty when the fakes run, otherwise why they do not.
  const std::string& start_error() const { return start_error_; }
  bool running() const { return start_error_.empty(); }

  const std::string& account_base_url() const { return account_; }  // http://127.0.0.1:A
  const std::string& vault_base_url() const { return vault_; }      // http://127.0.0.1:V/vault
  const std::string& control_url() const { return control_; }       // http://127.0.0.1:C

  // Each of these answers the empty string when the control accepted the call, otherwise the
  // control's error, so that a test can write EXPECT_EQ(fakes.set_switch(...), "").

  // `faults_json` is one fault object or an array of them, queued for `endpoint`.
  std::string set_switch(std::string_view endpoint, std::string_view faults_json);
  std::string clear_switches();
  // A JSON object of the settings to change.
  std::string set_settings(std::string_view settings_json);
  // Makes the services accept `token` as the access token of the account `sub`.
  std::string accept_token(std::string_view token, std::string_view sub = kDefaultSub,
                           std::string_view label = "test");
  // The services stop accepting every access token so far; refresh tokens still work.
  std::string revoke_access_tokens();
  std::string seed_vault(std::string_view sub, std::uint64_t revision, std::string_view blob);
  std::string clear_log();
  // Lets the answers held at `endpoint` (fault {"hold":true}) go; an error when none is held.
  std::string release(std::string_view endpoint);
  // Switches, log, tokens, stored vaults and settings back to how they started.
  std::string reset();

  std::optional<StoredVault> stored_vault(std::string_view sub = kDefaultSub);
  // The request log, oldest first; empty when it cannot be read (see `last_control_error`).
  std::vector<LoggedRequest> requests();

  // Any control call, for what the helpers above do not cover.
  HttpAnswer control(std::string_view method, std::string_view path, std::string_view body = "");
  const std::string& last_control_error() const { return last_control_error_; }

  // The stand-in browser program, for devhost's --opener.
  static std::filesystem::path stand_in_browser();
  // Opens `url` in the stand-in browser as an opener would: returns once the browser has gone
  // to the background, with the empty string, or why it could not. `mode` is one of the
  // browser's QH_BROWSER_MODE values; `visits_log` (when not empty) receives its visits.
  static std::string open_in_stand_in_browser(std::string_view url,
                                              std::string_view mode = "follow",
                                              const std::filesystem::path& visits_log = {});

 private:
  std::string call(std::string_view method, std::string_view path, std::string_view body,
                   int expected_status);

  std::optional<ChildProcess> process_;
  std::string account_;
  std::string vault_;
  std::string control_;
  std::string start_error_;
  std::string last_control_error_;
};

}  // namespace qh::testing
