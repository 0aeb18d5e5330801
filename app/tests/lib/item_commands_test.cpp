#include <gtest/gtest.h>

#include <regex>

#include "app/tests/lib/test_support.h"
#include "core/src/json/parse.h"

namespace qh::app {
namespace {

using testing_support::CommandHarness;
using testing_support::file_revision;
using testing_support::kMasterPasswordArgs;
using testing_support::read_file;

// The RFC 6238 SHA-1 secret "12345678901234567890" in Base32.
constexpr const char* kRfcSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

class ItemCommands : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok); }

  std::string save(const std::string& item_json) {
    auto out = h.call("save_item", R"({"item":)" + item_json + "}");
    EXPECT_TRUE(out.ok) << out.json;
    auto id = json::parse_value(out.json);
    return id && id->kind() == json::Value::Kind::String ? id->as_string() : "";
  }

  json::Value get(const std::string& id) {
    auto out = h.call("get_item", R"({"id":")" + id + "\"}");
    EXPECT_TRUE(out.ok) << out.json;
    auto value = json::parse_value(out.json);
    return value ? *value : json::Value();
  }

  // The titles of the listing, in list order.
  std::vector<std::string> titles() {
    auto out = h.call("list_items");
    std::vector<std::string> list;
    auto value = json::parse_value(out.json);
    if (!value) return list;
    for (const json::Value& row : value->as_array()) list.push_back(row.find("title")->as_string());
    return list;
  }

  CommandHarness h;
};

TEST_F(ItemCommands, SaveWithAnEmptyIdAddsANewUuidAtTheEnd) {
  save(R"({"id":"first","kind":"note","title":"a"})");
  const std::string id = save(R"({"id":"","kind":"note","title":"b"})");
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << id;
  ASSERT_EQ(h.state.open_vault->data().items.size(), 2u);
  EXPECT_EQ(h.state.open_vault->data().items.back().id, id);
}

TEST_F(ItemCommands, SaveWithAnUnknownIdKeepsIt) {
  EXPECT_EQ(save(R"({"id":"my-own-id","kind":"card","title":"c"})"), "my-own-id");
  EXPECT_EQ(get("my-own-id").find("kind")->as_string(), "card");
}

TEST_F(ItemCommands, SaveOfAStoredIdKeepsCreatedAtAndSetsUpdatedAt) {
  h.clock.set(1000);
  save(R"({"id":"x","kind":"note","title":"old","created_at":5,"updated_at":6})");
  h.clock.set(2000);
  EXPECT_EQ(save(R"({"id":"x","kind":"note","title":"new","created_at":7,"updated_at":8})"), "x");
  json::Value item = get("x");
  EXPECT_EQ(item.find("title")->as_string(), "new");
  EXPECT_EQ(item.find("created_at")->as_uint(), 1000u);
  EXPECT_EQ(item.find("updated_at")->as_uint(), 2000u);
  EXPECT_EQ(h.state.open_vault->data().items.size(), 1u);
}

TEST_F(ItemCommands, GetItemAnswersAllTenKeys) {
  h.clock.set(42);
  save(R"({"id":"n","kind":"note","title":"Plain"})");
  EXPECT_EQ(h.call("get_item", R"({"id":"n"})").json,
            R"({"id":"n","kind":"note","title":"Plain","favorite":false,"folder":null,)"
            R"("login":null,"totp":null,"note":null,"created_at":42,"updated_at":42})");
}

TEST_F(ItemCommands, MissingIdsHaveTheirOwnTexts) {
  save(R"({"id":"x","kind":"note","title":"t"})");
  const std::uint64_t r = file_revision(h.vault_file());
  EXPECT_EQ(h.call("get_item", R"({"id":"X"})").rejection_text(), "Eintrag nicht gefunden.");
  EXPECT_EQ(h.call("totp_code", R"({"id":"x "})").rejection_text(), "Eintrag nicht gefunden.");
  EXPECT_EQ(h.call("delete_item", R"({"id":"nope"})").rejection_text(), "Eintrag nicht gefunden");
  EXPECT_EQ(file_revision(h.vault_file()), r);
}

TEST_F(ItemCommands, DeleteRemovesEveryItemWithTheId) {
  save(R"({"id":"","kind":"note","title":"keep"})");
  h.call("save_item", R"({"item":{"id":"dup","kind":"note","title":"one"}})");
  // A second entry with the same id can only come from a merge or an old file; build it here.
  vault::Item twin;
  twin.id = "dup";
  twin.title = "two";
  ASSERT_TRUE(h.state.open_vault->add_item(twin, 1, h.random));
  EXPECT_EQ(h.call("delete_item", R"({"id":"dup"})").json, "null");
  EXPECT_EQ(titles(), std::vector<std::string>{"keep"});
  h.call("lock_vault");
  ASSERT_TRUE(h.call("unlock_vault", kMasterPasswordArgs).ok);
  EXPECT_EQ(titles(), std::vector<std::string>{"keep"});
}

TEST_F(ItemCommands, TotpCodeFollowsTheClock) {
  save(std::string(R"({"id":"t","kind":"totp","title":"T","totp":{"secret":")") + kRfcSecret +
       R"(","digits":8}})");
  h.clock.set(59);
  EXPECT_EQ(h.call("totp_code", R"({"id":"t"})").json,
            R"({"code":"94287082","seconds_remaining":1,"period":30})");
  h.clock.set(60);
  auto at60 = json::parse_value(h.call("totp_code", R"({"id":"t"})").json);
  ASSERT_TRUE(at60);
  EXPECT_EQ(at60->find("seconds_remaining")->as_uint(), 30u);
}

TEST_F(ItemCommands, TotpCodeWithPeriodZero) {
  save(std::string(R"({"id":"z","kind":"totp","title":"Z","totp":{"secret":")") + kRfcSecret +
       R"(","period":0}})");
  auto out = json::parse_value(h.call("totp_code", R"({"id":"z"})").json);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->find("period")->as_uint(), 0u);
  EXPECT_EQ(out->find("seconds_remaining")->as_uint(), 1u);
  EXPECT_EQ(out->find("code")->as_string().size(), 6u);
}

TEST_F(ItemCommands, TotpCodeTexts) {
  save(R"({"id":"l","kind":"login","title":"L","login":{"username":"u"}})");
  save(R"({"id":"bad","kind":"totp","title":"B","totp":{"secret":"not base32!"}})");
  EXPECT_EQ(h.call("totp_code", R"({"id":"l"})").rejection_text(), "Eintrag hat kein TOTP.");
  EXPECT_EQ(h.call("totp_code", R"({"id":"bad"})").rejection_text(), "ungültiges TOTP-Secret");
}

TEST_F(ItemCommands, ParseOtpauthNeedsNoOpenVault) {
  h.call("lock_vault");
  EXPECT_EQ(
      h.call(
           "parse_otpauth",
           R"({"uri":"otpauth://totp/ACME:jo?secret=JBSWY3DPEHPK3PXP&issuer=ACME&algorithm=SHA256&digits=8&period=60"})")
          .json,
      R"({"secret":"JBSWY3DPEHPK3PXP","issuer":"ACME","account":"jo","algorithm":"Sha256","digits":8,"period":60})");
  EXPECT_EQ(h.call("parse_otpauth", R"({"uri":"https://example.com"})").rejection_text(),
            "ungültiges TOTP-Secret");
}

TEST_F(ItemCommands, ListingSortsFavouritesFirstThenByLowerCaseTitle) {
  for (const char* title : {"b", "A", "a", "apples", "Zoo", "apple"}) {
    save(std::string(R"({"id":"","kind":"note","title":")") + title + "\"}");
  }
  save(R"({"id":"","kind":"note","title":"z","favorite":true})");
  EXPECT_EQ(titles(), (std::vector<std::string>{"z", "A", "a", "apple", "apples", "b", "Zoo"}));
}

TEST_F(ItemCommands, ListingRowsCarryTheProjection) {
  save(
      R"({"id":"1","kind":"login","title":"Q\"\n","login":{"username":"","email":"e@x"},"totp":{"secret":"S"}})");
  EXPECT_EQ(
      h.call("list_items").json,
      R"([{"id":"1","kind":"login","title":"Q\"\n","subtitle":"e@x","favorite":false,"has_totp":true}])");
}

}  // namespace
}  // namespace qh::app
