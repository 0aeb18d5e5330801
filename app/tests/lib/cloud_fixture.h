#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <future>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/tests/lib/test_support.h"
#include "harness/fake_services.h"

namespace qh::testing {

inline constexpr const char* kMasterPassword = "correct horse";

// A command environment whose services are the fake account and cloud vault services.
class CloudHarness {
 public:
  CloudHarness();

  // A call dispatched now and answered later, for what a test does while it runs.
  class Pending {
   public:
    // The first answer and how many the call had been given by then, or a failed outcome with
    // answer_count 0 when none came within `bound`.
    CallOutcome wait(std::chrono::seconds bound = std::chrono::seconds(30));

   private:
    friend class CloudHarness;
    std::shared_future<std::pair<bool, std::string>> answer_;
    shell::Resolver counted_;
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

  // Signs in through the stand-in browser in `mode` (see tests/fakes/README.md), on a port
  // the system picks; the account service is told the redirect URI that the sign-in chose.
  void use_stand_in_browser(std::string mode);
  // Lets the stand-in browser visit `url` in `mode` now, as a user finishing an open tab.
  std::expected<void, std::string> browse(const std::string& url, const std::string& mode);
  // The URLs the sign-in asked to open, oldest first.
  std::vector<std::string> opened_urls();
  // Waits until the sign-in has asked to open `count` URLs.
  bool wait_for_opened(std::size_t count, std::chrono::seconds bound = std::chrono::seconds(20));
  // Whether the stand-in browser has logged a visited page holding `text` (it writes its log
  // from a process of its own, so a test waits for it).
  bool browser_saw(std::string_view text, std::chrono::seconds bound = std::chrono::seconds(20));

  FakeServices fakes;
  CommandHarness h;

 private:
  std::mutex opened_mutex_;
  std::condition_variable opened_changed_;
  std::vector<std::string> opened_;
  TempFolder browser_dir_;
};

// The port in the redirect_uri parameter of an authorization URL, 0 when there is none.
std::uint16_t redirect_port(const std::string& authorization_url);

// A vault file sealed under `password` with a note per title (ids "c-<title>"), made with the
// cheapest key-derivation costs.
std::string sealed_vault(std::string_view password, const std::vector<std::string>& titles,
                         std::int64_t updated_at = 100);
// The titles inside a vault file, or a list with "<does not open>".
std::vector<std::string> titles_in(const std::string& file_bytes, std::string_view password);

}  // namespace qh::testing
