#pragma once

#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "app/tests/lib/test_support.h"
#include "tests/fakes/fake_services.h"

namespace qh::app::testing_support {

inline constexpr const char* kMasterPassword = "correct horse";

// A command environment whose services are the fake account and cloud vault services.
class CloudHarness {
 public:
  CloudHarness();

  // A call dispatched now and answered later, for what a test does while it runs.
  class Pending {
   public:
    // The answer, or a failed outcome with answer_count 0 when none came within `bound`.
    CallOutcome wait(std::chrono::seconds bound = std::chrono::seconds(30));

   private:
    friend class CloudHarness;
    std::shared_future<std::pair<bool, std::string>> answer_;
  };
  Pending start(std::string_view name, std::string_view payload = "{}");

  // A stored session for the fakes' default account whose access token they accept; tokens
  // stand in the file in plain text, which the store reads.
  void sign_in_with_token(const std::string& access_token, std::int64_t expires_at,
                          const std::string& refresh_token = "", std::uint64_t last_revision = 0);
  void write_session_file(const std::string& text) const;
  std::string session_file_text() const;

  // A code exchange done by hand with the account service: real tokens, the refresh token
  // among them, without a browser.
  struct IssuedTokens {
    std::string access_token;
    std::string refresh_token;
  };
  IssuedTokens issue_tokens();

  // Waits until the fakes have logged a request to `endpoint`.
  bool wait_for_request(std::string_view endpoint,
                        std::chrono::seconds bound = std::chrono::seconds(20));
  // The endpoints of the logged requests, oldest first.
  std::vector<std::string> endpoints_requested();

  // Saves an item through the command; gives its id.
  std::string save_note(std::string_view id, std::string_view title);
  // The titles in the open vault, in its order.
  std::vector<std::string> titles() const;

  fakes::FakeServices fakes;
  CommandHarness h;
};

// A vault file sealed under `password` with a note per title (ids "c-<title>"), made with the
// cheapest key-derivation costs.
std::string sealed_vault(std::string_view password, const std::vector<std::string>& titles,
                         std::int64_t updated_at = 100);
// The titles inside a vault file, or a list with "<does not open>".
std::vector<std::string> titles_in(const std::string& file_bytes, std::string_view password);

}  // namespace qh::app::testing_support
