#include "app/src/sync/service_replies.h"

#include <gtest/gtest.h>

#include "core/src/json/parse.h"

namespace qh::sync {
namespace {

struct TokenCase {
  const char* body;
  bool accepted;
  const char* access;
  const char* refresh;
  std::int64_t expires_in;
};

TEST(TokenResp, ReadByTheRecordRules) {
  const TokenCase cases[] = {
      {R"({"access_token":"a","refresh_token":"r","expires_in":3600})", true, "a", "r", 3600},
      {R"({"access_token":"a","token_type":"Bearer","id_token":"x"})", true, "a", "", 0},
      {R"({"expires_in":-5,"access_token":"a"})", true, "a", "", -5},
      {R"(["a","r",7])", true, "a", "r", 7},
      {R"({"refresh_token":"r"})", false, "", "", 0},
      {R"({"access_token":"a","refresh_token":null})", false, "", "", 0},
      {R"({"access_token":"a","expires_in":1.5})", false, "", "", 0},
      {R"({"access_token":"a","expires_in":"60"})", false, "", "", 0},
      {R"({"access_token":"a","access_token":"b"})", false, "", "", 0},
      {R"({"access_token":"a"} x)", false, "", "", 0},
      // The access token goes into a header as it is: a control byte but the tab cannot.
      {R"({"access_token":"a\tb\u0080"})", true, "a\tb\u0080", "", 0},
      {R"({"access_token":"a\u0000b"})", false, "", "", 0},
      {R"({"access_token":"a\u0008"})", false, "", "", 0},
      {R"({"access_token":"a\nX-Injected: 1"})", false, "", "", 0},
      {R"({"access_token":"a\r"})", false, "", "", 0},
      {R"({"access_token":"\u001f"})", false, "", "", 0},
      {R"({"access_token":"a\u007f"})", false, "", "", 0},
      {R"({"access_token":"a","refresh_token":"r\n"})", true, "a", "r\n", 0},
      {"", false, "", "", 0},
  };
  for (const TokenCase& c : cases) {
    std::optional<TokenResp> reply = read_token_resp(c.body);
    ASSERT_EQ(reply.has_value(), c.accepted) << c.body;
    if (!reply) continue;
    EXPECT_EQ(reply->access_token, c.access) << c.body;
    EXPECT_EQ(reply->refresh_token, c.refresh) << c.body;
    EXPECT_EQ(reply->expires_in, c.expires_in) << c.body;
  }
}

TEST(MetaResp, BothMembersRequired) {
  auto meta = read_meta_resp(R"({"revision":4,"exists":true,"other":null})");
  ASSERT_TRUE(meta);
  EXPECT_TRUE(meta->exists);
  EXPECT_EQ(meta->revision, 4u);
  for (const char* body : {R"({"exists":false})", R"({"exists":"true","revision":1})",
                           R"({"exists":true,"revision":-1})", "null"}) {
    EXPECT_FALSE(read_meta_resp(body)) << body;
  }
}

TEST(DownloadReply, RevisionAndBlobOnlyWhenWellTyped) {
  struct Case {
    const char* body;
    std::uint64_t revision;
    const char* blob;
  };
  const Case cases[] = {
      {R"({"revision":18446744073709551615,"blob":"b"})", 18446744073709551615u, "b"},
      {R"({"revision":-1,"blob":5})", 0, ""},
      {R"({"revision":2.0})", 0, ""},
      {R"({"revision":"3","blob":null})", 0, ""},
      {R"([{"revision":3,"blob":"b"}])", 0, ""},
  };
  for (const Case& c : cases) {
    auto reply = json::parse_value(c.body);
    ASSERT_TRUE(reply) << c.body;
    EXPECT_EQ(reply_revision(*reply), c.revision) << c.body;
    EXPECT_EQ(reply_blob(*reply), c.blob) << c.body;
  }
}

TEST(AccountIdentity, SubRequiredAndTheNameByItsFallbacks) {
  struct Case {
    const char* body;
    bool accepted;
    const char* name;
  };
  const Case cases[] = {
      {R"({"sub":"u","name":"N","preferred_username":"p"})", true, "N"},
      {R"({"sub":"u","name":null,"preferred_username":"x"})", true, "x"},
      {R"({"sub":"u","name":"","preferred_username":"x"})", true, ""},
      {R"({"sub":"u","mcname":"m"})", true, "m"},
      {R"({"sub":"u"})", true, "Lumetra-Nutzer"},
      {R"({"sub":"","name":"N"})", false, ""},
      {R"({"sub":5})", false, ""},
      {R"(["u"])", false, ""},
  };
  for (const Case& c : cases) {
    auto reply = json::parse_value(c.body);
    ASSERT_TRUE(reply) << c.body;
    auto identity = read_account_identity(*reply);
    ASSERT_EQ(identity.has_value(), c.accepted) << c.body;
    if (identity) {
      EXPECT_EQ(identity->name, c.name) << c.body;
    }
  }
}

}  // namespace
}  // namespace qh::sync
