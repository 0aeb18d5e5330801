#include <gtest/gtest.h>

#include <cstdint>
#include <regex>

#include "app/tests/lib/test_support.h"
#include "core/src/json/parse.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::file_revision;
using testing::kMasterPasswordArgs;
using testing::read_file;

class ItemCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.call("create_vault", kMasterPasswordArgs).ok); }

  std::string save(const std::string& item_json) {
    auto out = h.call("save_item", R"({"item":)" + item_json + "}");
    EXPECT_TRUE(out.ok) << out.json;
    auto id = json::parse_value(out.json);
    return id && id->kind() == json::Value::Kind::String ? std::string(id->as_string()) : "";
  }

  std::string get(const std::string& id) {
    auto out = h.call("get_item", R"({"id":")" + id + "\"}");
    EXPECT_TRUE(out.ok) << out.json;
    return out.json;
  }

  // The titles of the listing, in list order.
  std::vector<std::string> titles() {
    auto out = h.call("list_items");
    std::vector<std::string> list;
    auto value = json::parse_value(out.json);
    EXPECT_TRUE(value && value->kind() == json::Value::Kind::Array) << out.json;
    if (!value || value->kind() != json::Value::Kind::Array) return list;
    for (const json::Value& row : value->as_array()) {
      const json::Value* title = row.find("title");
      const bool text = title && title->kind() == json::Value::Kind::String;
      list.push_back(text ? std::string(title->as_string()) : "<no title in " + out.json + ">");
    }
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
  EXPECT_EQ(get("my-own-id"),
            R"({"id":"my-own-id","kind":"card","title":"c","favorite":false,"folder":null,)"
            R"("login":null,"totp":null,"note":null,"created_at":1700000000,)"
            R"("updated_at":1700000000})");
}

TEST_F(ItemCommands, SaveOfAStoredIdKeepsCreatedAtAndSetsUpdatedAt) {
  h.clock.set(1000);
  save(R"({"id":"x","kind":"note","title":"old","created_at":5,"updated_at":6})");
  h.clock.set(2000);
  EXPECT_EQ(save(R"({"id":"x","kind":"note","title":"new","created_at":7,"updated_at":8})"), "x");
  EXPECT_EQ(get("x"),
            R"({"id":"x","kind":"note","title":"new","favorite":false,"folder":null,)"
            R"("login":null,"totp":null,"note":null,"created_at":1000,"updated_at":2000})");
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

struct TotpCodeCase {
  const char* totp;  // the stored entry's `totp` member
  std::uint64_t now;
  const char* answer;     // the body, or
  const char* rejection;  // the rejection text
};

void PrintTo(const TotpCodeCase& c, std::ostream* out) {
  *out << c.totp << " at " << c.now;
}

class TotpCodeCommand : public ItemCommands, public ::testing::WithParamInterface<TotpCodeCase> {};

TEST_P(TotpCodeCommand, AnswersTheStoredEntrysCodeAtTheClocksTime) {
  const TotpCodeCase& c = GetParam();
  save(std::string(R"({"id":"t","kind":"totp","title":"T","totp":)") + c.totp + "}");
  h.clock.set(c.now);
  const std::uint64_t revision = file_revision(h.vault_file());
  auto out = h.call("totp_code", R"({"id":"t"})");
  if (c.answer) {
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.json, c.answer);
  } else {
    EXPECT_EQ(out.rejection_text(), c.rejection);
  }
  EXPECT_EQ(file_revision(h.vault_file()), revision);
}

// The RFC 4226 and RFC 6238 test keys "12345678901234567890" (SHA-1) and
// "12345678901234567890123456789012" (SHA-256) in Base32, and their published codes: SHA-1
// counter 1 is 94287082, counter 2 is 37359152 (eight digits); SHA-256 counter 1 is 46119246.
INSTANTIATE_TEST_SUITE_P(
    Table, TotpCodeCommand,
    ::testing::Values(
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","digits":8})", 59,
                     R"({"code":"94287082","seconds_remaining":1,"period":30})", nullptr},
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","digits":8})", 60,
                     R"({"code":"37359152","seconds_remaining":30,"period":30})", nullptr},
        // Digits below six count as six, above eight as eight.
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","digits":0})", 30,
                     R"({"code":"287082","seconds_remaining":30,"period":30})", nullptr},
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","digits":10})", 30,
                     R"({"code":"94287082","seconds_remaining":30,"period":30})", nullptr},
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","digits":8,"period":60})", 61,
                     R"({"code":"94287082","seconds_remaining":59,"period":60})", nullptr},
        // A period of 0 counts as one second and is answered as stored.
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ","period":0})", 2,
                     R"({"code":"359152","seconds_remaining":1,"period":0})", nullptr},
        TotpCodeCase{R"({"secret":"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA",)"
                     R"("algorithm":"Sha256","digits":8})",
                     59, R"({"code":"46119246","seconds_remaining":1,"period":30})", nullptr},
        TotpCodeCase{"null", 59, nullptr, "Eintrag hat kein TOTP."},
        TotpCodeCase{R"({"secret":"not base32!"})", 59, nullptr, "ungültiges TOTP-Secret"}));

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
