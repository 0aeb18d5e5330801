// sync_login through the dispatcher against the fake account service and the stand-in browser.
#include <gtest/gtest.h>

#include "app/src/sync/session_json.h"
#include "app/src/sync/session_store.h"
#include "app/tests/lib/cloud_fixture.h"
#include "net/src/loopback_listener.h"

namespace qh::app {
namespace {

using testing::CallOutcome;
using testing::CloudHarness;
using testing::redirect_port;
using Texts = std::vector<std::string>;

constexpr const char* kAccountInfo = R"({"sub":"lumetra-user-1","name":"Testnutzerin"})";
// A session of another account, whose cloud revision a new sign-in carries over.
constexpr const char* kEarlierSession =
    R"({"sub":"someone-else","name":"E","access_token":"old-a","refresh_token":"old-r",)"
    R"("expires_at":5,"last_revision":17})";

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(c.fakes.running()) << c.fakes.start_error(); }

  CallOutcome sign_in(const std::string& mode) {
    c.use_stand_in_browser(mode);
    return c.start("sync_login").wait();
  }

  CloudHarness c;
};

TEST_F(SignIn, TheBrowserBringsTheCodeAndTheSessionIsSaved) {
  c.write_session_file(kEarlierSession);
  auto out = sign_in("follow");
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, kAccountInfo);

  const Texts urls = c.opened_urls();
  ASSERT_EQ(urls.size(), 1u);
  const std::string port = std::to_string(redirect_port(urls[0]));
  EXPECT_TRUE(urls[0].starts_with(c.fakes.account_base_url() +
                                  "/authorize?response_type=code&client_id=quillhaven"
                                  "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                                  port + "%2Fcallback&scope=openid%20profile&state="))
      << urls[0];
  EXPECT_NE(urls[0].find("&code_challenge_method=S256"), std::string::npos);
  EXPECT_EQ(c.endpoints_requested(), (Texts{"authorize", "token", "userinfo"}));
  const auto exchange = c.fakes.requests()[1];
  EXPECT_TRUE(exchange.body.starts_with("grant_type=authorization_code&code=")) << exchange.body;
  EXPECT_NE(exchange.body.find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A" + port +
                               "%2Fcallback&client_id=quillhaven&code_verifier="),
            std::string::npos)
      << exchange.body;
  EXPECT_TRUE(c.browser_saw("Anmeldung erfolgreich"));

  auto session = c.h.services.sessions->load(c.h.data_dir());
  ASSERT_TRUE(session);
  EXPECT_EQ(session->sub, "lumetra-user-1");
  EXPECT_EQ(session->name, "Testnutzerin");
  EXPECT_EQ(session->expires_at, static_cast<std::int64_t>(c.h.clock.now()) + 3570);
  EXPECT_EQ(session->last_revision, 17u);
  EXPECT_FALSE(session->refresh_token.empty());
  // The tokens stand protected in the file and never reach the page.
  const std::string file = c.session_file_text();
  EXPECT_EQ(file.find(session->access_token), std::string::npos);
  EXPECT_EQ(file.find(session->refresh_token), std::string::npos);
  EXPECT_EQ(out.json.find(session->access_token), std::string::npos);
}

TEST_F(SignIn, ARequestForAnotherPathFirstGetsTheWaitingPage) {
  auto out = sign_in("favicon-first");
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_TRUE(c.browser_saw("Warte auf Anmeldung"));
}

TEST_F(SignIn, AWrongStateEndsTheSignInBeforeAnyTokenRequest) {
  c.write_session_file(kEarlierSession);
  EXPECT_EQ(sign_in("wrong-state").rejection_text(), "state stimmt nicht (CSRF-Schutz).");
  EXPECT_EQ(c.endpoints_requested(), (Texts{"authorize"}));
  EXPECT_TRUE(c.browser_saw("Ungültiger state."));
  EXPECT_EQ(c.session_file_text(), kEarlierSession);
}

// Failures after the callback: the browser already shows success, the session file stays.
TEST_F(SignIn, AccountServiceFailuresEndWithTheirTexts) {
  struct Case {
    const char* endpoint;
    const char* fault;
    const char* text;
  };
  const Case cases[] = {
      {"token", R"({"status":400})", "Token-Tausch fehlgeschlagen (400 Bad Request)."},
      {"token", R"({"json":{"access_token":"a","refresh_token":null}})",
       "error decoding response body"},
      {"token", R"({"json":{"access_token":"a\u0000b","refresh_token":"r"}})",
       "error decoding response body"},
      {"userinfo", R"({"status":500})", "userinfo fehlgeschlagen (500 Internal Server Error)."},
      {"userinfo", R"({"json":{"sub":"","name":"N"}})", "userinfo lieferte keinen sub."},
      {"userinfo", R"({"json":["lumetra-user-1"]})", "userinfo lieferte keinen sub."},
      {"userinfo", R"({"body":"{\"sub\":"})", "error decoding response body"},
      {"authorize", R"({"error_redirect":"access_denied"})", "Kein Autorisierungscode erhalten."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.endpoint) + " " + k.fault);
    ASSERT_EQ(c.fakes.reset(), "");
    ASSERT_EQ(c.fakes.set_switch(k.endpoint, k.fault), "");
    c.write_session_file(kEarlierSession);
    EXPECT_EQ(sign_in("follow").rejection_text(), k.text);
    EXPECT_EQ(c.session_file_text(), kEarlierSession);
  }
}

TEST_F(SignIn, WithoutACallbackTheWaitEndsAtItsBoundAndFreesThePort) {
  c.h.services.sign_in.wait_bound = std::chrono::seconds(1);
  EXPECT_EQ(sign_in("never").rejection_text(), "Anmeldung abgebrochen.");
  ASSERT_EQ(c.opened_urls().size(), 1u);
  EXPECT_TRUE(net::LoopbackListener::bind(redirect_port(c.opened_urls()[0]), ""))
      << "the port is still held";
}

TEST_F(SignIn, ASecondSignInFailsWithThePortTextWhileTheFirstKeepsWaiting) {
  std::uint16_t port = 0;
  {
    auto probe = net::LoopbackListener::bind(0, "");
    ASSERT_TRUE(probe) << probe.error();
    port = probe->port();
  }
  c.use_stand_in_browser("never");
  c.h.services.sign_in.port = port;
  auto first = c.start("sync_login");
  ASSERT_TRUE(c.wait_for_opened(1));

  EXPECT_EQ(c.start("sync_login").wait().rejection_text(),
            "Loopback-Port " + std::to_string(port) + " belegt: Address already in use");
  EXPECT_EQ(c.opened_urls().size(), 1u) << "the second sign-in opened the browser";

  // The user finishes the first sign-in's tab: that one, still waiting, signs in.
  ASSERT_TRUE(c.browse(c.opened_urls()[0], "follow"));
  auto out = first.wait();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, kAccountInfo);
  EXPECT_EQ(out.answer_count, 1u);
}

TEST_F(SignIn, AHeldPortFailsTheSignInBeforeTheBrowserOpens) {
  auto holder = net::LoopbackListener::bind(0, "");
  ASSERT_TRUE(holder) << holder.error();
  c.use_stand_in_browser("follow");
  c.h.services.sign_in.port = holder->port();
  EXPECT_EQ(c.start("sync_login").wait().rejection_text(),
            "Loopback-Port " + std::to_string(holder->port()) + " belegt: Address already in use");
  EXPECT_TRUE(c.opened_urls().empty());
}

TEST_F(SignIn, AnOpenerThatFailsEndsTheSignInAndFreesThePort) {
  std::uint16_t port = 0;
  c.h.services.sign_in.port = 0;
  c.h.services.sign_in.open_url = [&](const std::string& url) -> std::expected<void, std::string> {
    port = redirect_port(url);
    return std::unexpected(std::string("xdg-open exited with status 3"));
  };
  EXPECT_EQ(c.start("sync_login").wait().rejection_text(),
            "Browser konnte nicht geöffnet werden: xdg-open exited with status 3");
  EXPECT_TRUE(net::LoopbackListener::bind(port, ""));
}

}  // namespace
}  // namespace qh::app
