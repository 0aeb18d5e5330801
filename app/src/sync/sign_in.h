#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/src/sync/clock.h"
#include "app/src/sync/service_replies.h"
#include "app/src/sync/session.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/sync_settings.h"
#include "core/src/sys/random.h"

namespace qh::sync {

inline constexpr std::string_view kSignInCancelled = "Anmeldung abgebrochen.";

// Signs the user in with the account service through the browser (authorization code with
// PKCE, redirect to the loopback listener), exchanges the code, asks who signed in and saves
// the session. Blocks until that has ended, or until the wait for the browser has lasted
// `options.wait_bound` ("Anmeldung abgebrochen."). While one sign-in waits it holds the port,
// so a second one fails at once with the port text and the first keeps waiting. The listener
// is closed on every way out. The session goes to `sessions` in `data_folder`. Errors are the
// German texts of the sign-in, the client's texts or the session store's.
std::expected<Session, std::string> run_login(const SessionStore& sessions,
                                              const std::filesystem::path& data_folder,
                                              const ServiceEndpoints& endpoints,
                                              const SignInOptions& options,
                                              sys::RandomSource& random, const Clock& clock);

// The userinfo request with `access_token`: who signed in.
std::expected<AccountIdentity, std::string> fetch_userinfo(const ServiceEndpoints& endpoints,
                                                           const std::string& access_token);

}  // namespace qh::sync
