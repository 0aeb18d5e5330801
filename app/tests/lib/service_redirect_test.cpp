// Sign-in and sync against account and vault services that redirect their requests. The other
// origin is a second set of fakes on other ports of 127.0.0.1, ready to answer as the service
// would; its log shows what reached it.
#include <gtest/gtest.h>

#include "app/src/sync/session_store.h"
#include "app/tests/lib/cloud_fixture.h"
#include "core/src/json/writer.h"

namespace qh::app {
namespace {

using testing::CallOutcome;
using testing::CloudHarness;
using testing::kMasterPassword;
using testing::kMasterPasswordArgs;
using testing::read_file;
using testing::sealed_vault;
using testing::titles_in;
using Texts = std::vector<std::string>;

constexpr std::int64_t kFarFuture = 4'000'000'000;
constexpr const char* kAccountInfo = R"({"sub":"lumetra-user-1","name":"Testnutzerin"})";
constexpr const char* kEarlierSession =
    R"({"sub":"someone-else","name":"E","access_token":"old-a","refresh_token":"old-r",)"
    R"("expires_at":5,"last_revision":17})";
// What the other origin hands out for a token request.
constexpr const char* kTheirTokens =
    R"({"json":{"access_token":"at-theirs","refresh_token":"rt-theirs","expires_in":3600}})";
constexpr int kRedirectStatuses[] = {301, 302, 303, 307, 308};

std::string json_text(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

std::string redirect_fault(std::string_view location, int status, int times = 0) {
  std::string fault =
      R"({"redirect":)" + json_text(location) + R"(,"status":)" + std::to_string(status);
  if (times > 0) fault += R"(,"times":)" + std::to_string(times);
  return fault + "}";
}

std::string error_following(std::string_view url) {
  return "error following redirect for url (" + std::string(url) + ")";
}

class ServiceRedirect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(c.fakes.running()) << c.fakes.start_error();
    ASSERT_TRUE(other.running()) << other.start_error();
  }

  // The service sends `endpoint`'s requests to `other_url`, where the other origin answers
  // with `their_answer` (a fault of the fakes) as if it were the service.
  void redirect_elsewhere(std::string_view endpoint, const std::string& other_url, int status,
                          std::string_view their_answer) {
    ASSERT_EQ(c.fakes.set_switch(endpoint, redirect_fault(other_url, status)), "");
    ASSERT_EQ(other.set_switch(endpoint, their_answer), "");
  }

  // An open vault with two notes, signed in with a token the service accepts.
  void two_local_notes_signed_in() {
    ASSERT_TRUE(c.h.call("create_vault", kMasterPasswordArgs).ok);
    c.save_note("l-1", "local one");
    c.save_note("l-2", "local two");
    c.sign_in_with_token("tok-live", kFarFuture);
  }

  // A session whose access token has expired, with a refresh token the service issued.
  std::string expired_session() {
    const auto issued = c.issue_tokens();
    EXPECT_EQ(c.fakes.clear_log(), "");
    return R"({"sub":"lumetra-user-1","name":"N","access_token":"stale","refresh_token":)" +
           json_text(issued.refresh_token) + R"(,"expires_at":0})";
  }

  CallOutcome sign_in() {
    c.use_stand_in_browser("follow");
    return c.start("sync_login").wait();
  }
  CallOutcome sync() { return c.h.call("sync_now"); }
  std::uint64_t last_revision() {
    auto session = c.h.services.sessions->load(c.h.data_dir());
    return session ? session->last_revision : 0;
  }

  CloudHarness c;
  testing::FakeServices other;
};

TEST_F(ServiceRedirect, ARefreshTokenIsNeverSentToAnotherOrigin) {
  ASSERT_TRUE(c.h.call("create_vault", kMasterPasswordArgs).ok);
  const std::string session = expired_session();
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    c.write_session_file(session);
    ASSERT_EQ(c.fakes.clear_log(), "");
    redirect_elsewhere("token", other.account_base_url() + "/oauth/token", status, kTheirTokens);
    EXPECT_EQ(sync().rejection_text(),
              error_following(c.fakes.account_base_url() + "/oauth/token"));
    EXPECT_EQ(c.session_file_text(), session) << "the other origin's tokens were saved";
    EXPECT_EQ(c.endpoints_requested(), (Texts{"token"}));
  }
  EXPECT_TRUE(other.requests().empty()) << "the refresh form reached the other origin";
}

TEST_F(ServiceRedirect, ARefreshRedirectedWithinTheOriginIsFollowedWithItsForm) {
  ASSERT_TRUE(c.h.call("create_vault", kMasterPasswordArgs).ok);
  c.write_session_file(expired_session());
  ASSERT_EQ(c.fakes.set_switch("token", redirect_fault("/oauth/token?moved", 307, 1)), "");
  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(c.endpoints_requested(), (Texts{"token", "token", "meta", "blob_put"}));
  const auto requests = c.fakes.requests();
  EXPECT_EQ(requests[1].target, "/oauth/token?moved");
  EXPECT_TRUE(requests[1].body.starts_with("grant_type=refresh_token&refresh_token="));
  EXPECT_EQ(requests[1].body, requests[0].body);
  auto session = c.h.services.sessions->load(c.h.data_dir());
  ASSERT_TRUE(session);
  EXPECT_NE(session->access_token, "stale");
}

TEST_F(ServiceRedirect, ACodeExchangeIsNeverSentToAnotherOrigin) {
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    ASSERT_EQ(c.fakes.reset(), "");
    c.write_session_file(kEarlierSession);
    redirect_elsewhere("token", other.account_base_url() + "/oauth/token", status, kTheirTokens);
    EXPECT_EQ(sign_in().rejection_text(),
              error_following(c.fakes.account_base_url() + "/oauth/token"));
    EXPECT_EQ(c.session_file_text(), kEarlierSession);
    EXPECT_EQ(c.endpoints_requested(), (Texts{"authorize", "token"}));
  }
  EXPECT_TRUE(other.requests().empty()) << "the code and its verifier reached the other origin";
}

TEST_F(ServiceRedirect, ACodeExchangeRedirectedWithinTheOriginSignsIn) {
  ASSERT_EQ(c.fakes.set_switch("token", redirect_fault("/oauth/token?moved", 308, 1)), "");
  auto out = sign_in();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, kAccountInfo);
  EXPECT_EQ(c.endpoints_requested(), (Texts{"authorize", "token", "token", "userinfo"}));
}

TEST_F(ServiceRedirect, TheAccountIsNeverTakenFromAnotherOrigin) {
  for (const int status : kRedirectStatuses) {
    SCOPED_TRACE(status);
    ASSERT_EQ(c.fakes.reset(), "");
    c.write_session_file(kEarlierSession);
    redirect_elsewhere("userinfo", other.account_base_url() + "/userinfo", status,
                       R"({"json":{"sub":"intruder","name":"Eindringling"}})");
    EXPECT_EQ(sign_in().rejection_text(),
              error_following(c.fakes.account_base_url() + "/userinfo"));
    EXPECT_EQ(c.session_file_text(), kEarlierSession);
  }
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(ServiceRedirect, TheVaultIsNeverUploadedToAnotherOrigin) {
  two_local_notes_signed_in();
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    redirect_elsewhere("blob_put", other.vault_base_url() + "/v1/blob", status,
                       R"({"json":{"revision":4242}})");
    EXPECT_EQ(sync().rejection_text(), error_following(c.fakes.vault_base_url() + "/v1/blob"));
    EXPECT_FALSE(c.fakes.stored_vault());
    EXPECT_EQ(last_revision(), 0u) << "an upload was reported stored";
  }
  EXPECT_TRUE(other.requests().empty()) << "the vault reached the other origin";
}

TEST_F(ServiceRedirect, AnUploadRedirectedWithinTheOriginIsStored) {
  two_local_notes_signed_in();
  ASSERT_EQ(c.fakes.set_switch("blob_put", redirect_fault("/vault/v1/blob?moved", 307, 1)), "");
  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, R"({"revision":1,"item_count":2})");
  EXPECT_EQ(c.endpoints_requested(), (Texts{"meta", "blob_put", "blob_put"}));
  const auto requests = c.fakes.requests();
  EXPECT_EQ(requests[2].target, "/vault/v1/blob?moved");
  EXPECT_EQ(requests[2].body, requests[1].body);
  auto stored = c.fakes.stored_vault();
  ASSERT_TRUE(stored);
  EXPECT_EQ(titles_in(stored->blob, kMasterPassword), (Texts{"local one", "local two"}));
  EXPECT_EQ(last_revision(), 1u);
}

TEST_F(ServiceRedirect, VaultAnswersAreNeverTakenFromAnotherOrigin) {
  two_local_notes_signed_in();
  const std::string cloud = sealed_vault(kMasterPassword, {"cloud"});
  const std::string planted = R"({"json":{"blob":)" +
                              json_text(sealed_vault(kMasterPassword, {"planted"})) +
                              R"(,"revision":9}})";
  struct Case {
    const char* endpoint;
    const char* path;
    std::string their_answer;
  };
  const Case cases[] = {
      {"meta", "/v1/meta", R"({"json":{"exists":false,"revision":0}})"},
      {"blob_get", "/v1/blob", planted},
  };
  const std::string file = read_file(c.h.vault_file());
  for (const Case& k : cases) {
    for (const int status : kRedirectStatuses) {
      SCOPED_TRACE(std::string(k.endpoint) + " " + std::to_string(status));
      ASSERT_EQ(c.fakes.reset(), "");
      ASSERT_EQ(c.fakes.accept_token("tok-live"), "");
      ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 1, cloud), "");
      redirect_elsewhere(k.endpoint, other.vault_base_url() + k.path, status, k.their_answer);
      EXPECT_EQ(sync().rejection_text(), error_following(c.fakes.vault_base_url() + k.path));
      EXPECT_EQ(c.titles(), (Texts{"local one", "local two"}));
      EXPECT_EQ(read_file(c.h.vault_file()), file);
      EXPECT_EQ(c.fakes.stored_vault()->blob, cloud);
    }
  }
  EXPECT_TRUE(other.requests().empty());
}

}  // namespace
}  // namespace qh::app
