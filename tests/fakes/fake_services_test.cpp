// The native helper against the real fake services: start, switches, log, stored vaults, stop.

#include "harness/fake_services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "harness/temp_folder.h"

namespace qh::testing {
namespace {

TEST(FakeServicesHelper, AnnouncesLoopbackUrlsAndAppliesASwitch) {
  FakeServices fakes;
  ASSERT_TRUE(fakes.running()) << fakes.start_error();
  EXPECT_TRUE(fakes.account_base_url().starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(fakes.vault_base_url().ends_with("/vault"));

  ASSERT_EQ(fakes.accept_token("tok-1"), "");
  const std::string bearer = "Authorization: Bearer tok-1\r\n";
  HttpAnswer meta = http_request(fakes.vault_base_url() + "/v1/meta", "GET", "", bearer);
  EXPECT_EQ(meta.status, 200);
  EXPECT_EQ(meta.body, R"({"exists":false,"revision":0})");

  ASSERT_EQ(fakes.set_switch("meta", R"({"status":503,"times":1})"), "");
  EXPECT_EQ(http_request(fakes.vault_base_url() + "/v1/meta", "GET", "", bearer).status, 503);
  EXPECT_EQ(http_request(fakes.vault_base_url() + "/v1/meta", "GET", "", bearer).status, 200);

  const std::vector<LoggedRequest> log = fakes.requests();
  ASSERT_EQ(log.size(), 3u) << fakes.last_control_error();
  EXPECT_EQ(log[1].service, "vault");
  EXPECT_EQ(log[1].endpoint, "meta");
  EXPECT_EQ(log[1].method, "GET");
  EXPECT_EQ(log[1].target, "/vault/v1/meta");
  EXPECT_EQ(log[1].status, 503);
  EXPECT_TRUE(log[1].faulted);
  EXPECT_FALSE(log[2].faulted);
  EXPECT_EQ(log[1].header("authorization"), std::optional<std::string>("Bearer [test]"));
  EXPECT_EQ(log[1].header_count("Host"), 1u);
  EXPECT_EQ(log[1].header("User-Agent"), std::nullopt);
  EXPECT_NE(log[0].connection, log[1].connection);
  EXPECT_LE(log[0].at_ms, log[1].at_ms);
  EXPECT_GT(log[1].at_ms, 0);

  EXPECT_EQ(fakes.clear_log(), "");
  EXPECT_TRUE(fakes.requests().empty());
}

TEST(FakeServicesHelper, ReportsWhatTheControlRefuses) {
  FakeServices fakes;
  ASSERT_TRUE(fakes.running()) << fakes.start_error();
  EXPECT_EQ(fakes.set_switch("meta", R"({"stauts":500})"), R"(400: unknown fault field "stauts")");
  EXPECT_EQ(fakes.set_switch("nowhere", R"({"status":500})"), R"(400: unknown endpoint "nowhere")");
  EXPECT_EQ(fakes.set_settings(R"({"expires_in":"soon"})"),
            R"(400: setting "expires_in" has an unusable value)");
}

TEST(FakeServicesHelper, SeedsAndReadsStoredVaults) {
  FakeServices fakes(R"({"user":{"sub":"acct-9","name":"Neun"}})");
  ASSERT_TRUE(fakes.running()) << fakes.start_error();
  EXPECT_EQ(fakes.stored_vault("acct-9"), std::nullopt);
  ASSERT_EQ(fakes.seed_vault("acct-9", 4, "sealed \"bytes\"\n"), "");
  ASSERT_EQ(fakes.accept_token("t9", "acct-9"), "");
  HttpAnswer put = http_request(fakes.vault_base_url() + "/v1/blob", "PUT",
                                R"({"base_revision":4,"blob":"next","device":"desktop"})",
                                "Authorization: Bearer t9\r\nContent-Type: application/json\r\n");
  EXPECT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(put.body, R"({"revision":5})");
  const auto stored = fakes.stored_vault("acct-9");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->revision, 5u);
  EXPECT_EQ(stored->blob, "next");
  EXPECT_EQ(stored->device, "desktop");
  EXPECT_EQ(fakes.reset(), "");
  EXPECT_EQ(fakes.stored_vault("acct-9"), std::nullopt);
}

// The browser goes to the redirect URI; here that is the control port's log, which answers
// 200, so the visit can be seen there without a listener of the test's own.
TEST(FakeServicesHelper, TheStandInBrowserFollowsTheAuthorizationRedirect) {
  FakeServices fakes;
  ASSERT_TRUE(fakes.running()) << fakes.start_error();
  const std::string redirect = fakes.control_url() + "/log";
  ASSERT_EQ(fakes.set_settings(R"({"redirect_uri":")" + redirect + R"("})"), "");
  const std::string url =
      fakes.account_base_url() +
      "/authorize?response_type=code&client_id=quillhaven&redirect_uri=" + redirect +
      "&scope=openid%20profile&state=S&code_challenge="
      "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256";
  testing::TempFolder folder;
  const std::filesystem::path visits = folder.path() / "visits.jsonl";
  ASSERT_EQ(FakeServices::open_in_stand_in_browser(url, "follow", visits), "");
  // The browser visits from the background; its last line says it is done.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (text.find("\"done\":true") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(visits);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_NE(text.find("\"reached\":\"" + redirect + "?code="), std::string::npos) << text;
  const std::vector<LoggedRequest> log = fakes.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].endpoint, "authorize");
  EXPECT_EQ(log[0].status, 302);

  EXPECT_EQ(FakeServices::open_in_stand_in_browser(url, "sideways"),
            "the stand-in browser ended with status 2");
}

TEST(FakeServicesHelper, StopsTheServicesWhenDestroyed) {
  std::string control;
  {
    FakeServices fakes;
    ASSERT_TRUE(fakes.running()) << fakes.start_error();
    control = fakes.control_url();
    EXPECT_EQ(http_request(control + "/switches").status, 200);
  }
  EXPECT_EQ(http_request(control + "/switches").status, 0);
}

}  // namespace
}  // namespace qh::testing
