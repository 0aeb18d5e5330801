#include "core/src/vault/item_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/src/json/parse.h"

namespace qh::vault {
namespace {

json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : json::Value();
}

std::string item_error(std::string_view text) {
  auto item = item_from_value(parsed(text));
  if (item) return "read without error";
  EXPECT_FALSE(item.error().has_position());
  return item.error().message();
}

struct ErrorCase {
  const char* json;
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.json;
}

class ItemValueErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ItemValueErrors, ReportTheFirstFaultInKeyOrder) {
  EXPECT_EQ(item_error(GetParam().json), GetParam().message) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItemValueErrors,
    testing::Values(
        ErrorCase{R"({"id":"x","kind":"login"})", "missing field `title`"},
        ErrorCase{R"({})", "missing field `id`"},
        ErrorCase{R"({"title":"T","kind":"note"})", "missing field `id`"},
        // Members are examined in key-byte order, whatever order the page wrote them in.
        ErrorCase{R"({"title":5,"created_at":1.5,"id":"x","kind":"note"})",
                  "invalid type: floating point `1.5`, expected i64"},
        // A member error comes before a missing required field.
        ErrorCase{R"({"title":5,"kind":"note"})", "invalid type: integer `5`, expected a string"},
        ErrorCase{R"(["x","note","T",false,null,null,null,null,0,0,1])",
                  "invalid length 11, expected fewer elements in array"},
        ErrorCase{R"(["x","note"])", "invalid length 2, expected struct Item with 10 elements"},
        ErrorCase{R"("item")", "invalid type: string \"item\", expected struct Item"},
        ErrorCase{R"(7)", "invalid type: integer `7`, expected struct Item"},
        ErrorCase{R"(null)", "invalid type: null, expected struct Item"},
        // Enums: string or single-member object; the name is looked up first.
        ErrorCase{R"({"id":"x","kind":{},"title":"T"})",
                  "invalid value: map, expected map with a single key"},
        ErrorCase{R"({"id":"x","kind":{"login":null,"note":null},"title":"T"})",
                  "invalid value: map, expected map with a single key"},
        ErrorCase{R"({"id":"x","kind":1,"title":"T"})",
                  "invalid type: integer `1`, expected string or map"},
        ErrorCase{R"({"id":"x","kind":null,"title":"T"})",
                  "invalid type: null, expected string or map"},
        ErrorCase{R"({"id":"x","kind":["login"],"title":"T"})",
                  "invalid type: sequence, expected string or map"},
        ErrorCase{R"({"id":"x","kind":{"login":0},"title":"T"})",
                  "invalid type: integer `0`, expected unit"},
        ErrorCase{R"({"id":"x","kind":{"Login":0},"title":"T"})",
                  "unknown variant `Login`, expected one of `login`, `totp`, `note`, `card`"},
        ErrorCase{R"({"id":"x","kind":"Login","title":"T"})",
                  "unknown variant `Login`, expected one of `login`, `totp`, `note`, `card`"},
        // Nested records and their fields.
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":-1}})",
                  "invalid value: integer `-1`, expected u32"},
        ErrorCase{
            R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":4294967296}})",
            "invalid value: integer `4294967296`, expected u32"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":30.0}})",
                  "invalid type: floating point `30.0`, expected u64"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":-0}})",
                  "invalid type: floating point `-0.0`, expected u64"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":"30"}})",
                  "invalid type: string \"30\", expected u64"},
        ErrorCase{
            R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","algorithm":"SHA1"}})",
            "unknown variant `SHA1`, expected one of `Sha1`, `Sha256`, `Sha512`"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":[]})",
                  "invalid length 0, expected struct TotpData with 6 elements"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":{"issuer":"I"}})",
                  "missing field `secret`"},
        ErrorCase{R"({"id":"x","kind":"totp","title":"T","totp":["A","","","Sha1",6,30,0]})",
                  "invalid length 7, expected fewer elements in array"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","login":5})",
                  "invalid type: integer `5`, expected struct LoginData"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","login":["u","e","p","w","n",[],7]})",
                  "invalid length 7, expected fewer elements in array"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":null}})",
                  "invalid type: null, expected a sequence"},
        ErrorCase{
            R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[{"name":"n"}]}})",
            "missing field `value`"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[["n"]]}})",
                  "invalid length 1, expected struct CustomField with 3 elements"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[true]}})",
                  "invalid type: boolean `true`, expected struct CustomField"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","favorite":null})",
                  "invalid type: null, expected a boolean"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","created_at":9223372036854775808})",
                  "invalid value: integer `9223372036854775808`, expected i64"},
        ErrorCase{R"({"id":"x","kind":"login","title":"T","folder":{}})",
                  "invalid type: map, expected a string"}));

TEST(ItemValue, ReadsTheShortArrayFormWithDefaults) {
  auto item = item_from_value(parsed(R"(["x","note","T"])"));
  ASSERT_TRUE(item) << item.error().message();
  Item expected;
  expected.id = "x";
  expected.kind = ItemKind::Note;
  expected.title = "T";
  EXPECT_EQ(*item, expected);
}

TEST(ItemValue, ARepeatedKeyReadsTheLastOccurrence) {
  auto item = item_from_value(parsed(R"({"id":"x","kind":"card","title":"one","title":"two"})"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->title, "two");
  EXPECT_EQ(item->kind, ItemKind::Card);
}

TEST(ItemValue, ReadsEveryFieldAndSkipsUnknownKeys) {
  auto item = item_from_value(parsed(R"({
    "zzz": [[[{"deep": 1}]]], "id": "i", "kind": {"totp": null}, "title": "Ä\"", "favorite": true,
    "folder": "F", "note": null, "created_at": -5, "updated_at": 9223372036854775807,
    "login": ["u", "e@x", "p", "https://x", "n", [{"name": "pin", "value": "1", "hidden": true}]],
    "totp": {"secret": "JBSW", "issuer": "I", "account": "A", "algorithm": {"Sha512": null},
             "digits": 8, "period": 0}})"));
  ASSERT_TRUE(item) << item.error().message();
  EXPECT_EQ(item->id, "i");
  EXPECT_EQ(item->kind, ItemKind::Totp);
  EXPECT_EQ(item->title, "Ä\"");
  EXPECT_TRUE(item->favorite);
  EXPECT_EQ(item->folder, "F");
  EXPECT_FALSE(item->note);
  EXPECT_EQ(item->created_at, -5);
  EXPECT_EQ(item->updated_at, INT64_MAX);
  ASSERT_TRUE(item->login);
  EXPECT_EQ(item->login->email, "e@x");
  ASSERT_EQ(item->login->custom_fields.size(), 1u);
  EXPECT_EQ(item->login->custom_fields[0], (CustomField{"pin", "1", true}));
  ASSERT_TRUE(item->totp);
  EXPECT_EQ(item->totp->algorithm, TotpAlgorithm::Sha512);
  EXPECT_EQ(item->totp->digits, 8u);
  EXPECT_EQ(item->totp->period, 0u);
}

TEST(ItemValue, EnumReadersAcceptBothForms) {
  EXPECT_EQ(item_kind_from_value(parsed(R"({"login":null})")), ItemKind::Login);
  EXPECT_EQ(item_kind_from_value(parsed(R"("card")")), ItemKind::Card);
  EXPECT_EQ(totp_algorithm_from_value(parsed(R"("Sha256")")), TotpAlgorithm::Sha256);
  EXPECT_EQ(totp_algorithm_from_value(parsed(R"({"Sha1":null})")), TotpAlgorithm::Sha1);
}

TEST(ItemValue, NullLoginAndTotpAreAbsent) {
  auto login = login_data_from_value(json::Value::null());
  ASSERT_TRUE(login);
  EXPECT_FALSE(*login);
  auto empty_login = login_data_from_value(parsed("[]"));
  ASSERT_TRUE(empty_login);
  EXPECT_EQ(*empty_login, LoginData{});
  auto totp = totp_data_from_value(parsed(R"({"secret":"S"})"));
  ASSERT_TRUE(totp);
  ASSERT_TRUE(*totp);
  EXPECT_EQ((*totp)->digits, 6u);
  EXPECT_EQ((*totp)->period, 30u);
}

TEST(ItemValue, ResponseBodiesWriteEveryKeyInOrder) {
  Item item;
  item.id = "a";
  item.kind = ItemKind::Note;
  item.title = "T\n";
  EXPECT_EQ(item_response_body(item),
            R"({"id":"a","kind":"note","title":"T\n","favorite":false,"folder":null,)"
            R"("login":null,"totp":null,"note":null,"created_at":0,"updated_at":0})");
  TotpData totp;
  totp.secret = "S";
  totp.algorithm = TotpAlgorithm::Sha256;
  EXPECT_EQ(
      totp_response_body(totp),
      R"({"secret":"S","issuer":"","account":"","algorithm":"Sha256","digits":6,"period":30})");
}

TEST(ItemValue, AWrittenItemReadsBackEqual) {
  Item item;
  item.id = "id";
  item.kind = ItemKind::Login;
  item.title = "ü";
  item.login = LoginData{"u", "e", "p", "w", "n", {{"k", "v", false}}};
  item.totp = TotpData{"SECRET", "I", "A", TotpAlgorithm::Sha512, 8, 60};
  item.note = "note";
  item.folder = "f";
  item.created_at = -1;
  item.updated_at = 2;
  auto back = item_from_value(parsed(item_response_body(item)));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, item);
}

}  // namespace
}  // namespace qh::vault
