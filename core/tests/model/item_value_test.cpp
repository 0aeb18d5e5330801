#include "core/src/model/item_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/src/json/parse.h"
#include "core/src/model/item_json.h"

namespace qh::vault {
namespace {

json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : json::Value();
}

// How reading `text` ends: "ok" or the message of the first fault.
std::string text_reader_outcome(std::string_view text) {
  auto item = read_item_document(text);
  return item ? "ok" : item.error().message();
}

std::string value_reader_outcome(std::string_view text) {
  auto item = item_from_value(parsed(text));
  if (item) return "ok";
  EXPECT_FALSE(item.error().has_position());
  return item.error().message();
}

// The reader of the vault's text and the reader of the page's parsed arguments follow the same
// record rules; `value_reader` is set only where the two deliberately differ.
struct ReaderCase {
  const char* json;
  const char* text_reader;
  const char* value_reader = nullptr;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
  *out << c.json;
}

class ItemReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ItemReaders, ReportTheFirstFault) {
  const ReaderCase& c = GetParam();
  EXPECT_EQ(text_reader_outcome(c.json), c.text_reader) << c.json;
  EXPECT_EQ(value_reader_outcome(c.json), c.value_reader ? c.value_reader : c.text_reader)
      << c.json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItemReaders,
    ::testing::Values(
        ReaderCase{R"({"id":"x","kind":"login"})", "missing field `title`"},
        ReaderCase{R"({})", "missing field `id`"},
        ReaderCase{R"({"title":"T","kind":"note"})", "missing field `id`"},
        // A member error comes before a missing required field.
        ReaderCase{R"({"title":5,"kind":"note"})", "invalid type: integer `5`, expected a string"},
        // Text is read in its own order, a value in the byte order of its keys.
        ReaderCase{R"({"title":5,"created_at":1.5,"id":"x","kind":"note"})",
                   "invalid type: integer `5`, expected a string",
                   "invalid type: floating point `1.5`, expected i64"},
        // A value holds one member per key, the last one written.
        ReaderCase{R"({"id":"x","id":"x","kind":"login","title":"T"})", "duplicate field `id`",
                   "ok"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":{"url":1,"url":2}})",
                   "invalid type: integer `1`, expected a string",
                   "invalid type: integer `2`, expected a string"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":{"notes":"a","notes":"a"}})",
                   "duplicate field `notes`", "ok"},
        ReaderCase{R"(["x","note","T",false,null,null,null,null,0,0,1])", "trailing characters",
                   "invalid length 11, expected fewer elements in array"},
        ReaderCase{R"(["x","note"])", "invalid length 2, expected struct Item with 10 elements"},
        ReaderCase{R"([])", "invalid length 0, expected struct Item with 10 elements"},
        ReaderCase{R"("item")", "invalid type: string \"item\", expected struct Item"},
        ReaderCase{R"(7)", "invalid type: integer `7`, expected struct Item"},
        ReaderCase{R"(null)", "invalid type: null, expected struct Item"},
        // Enums: a string or a single-member object; text that is neither is a syntax fault.
        ReaderCase{R"({"id":"x","kind":{},"title":"T"})", "expected value",
                   "invalid value: map, expected map with a single key"},
        ReaderCase{R"({"id":"x","kind":{"login":null,"note":null},"title":"T"})", "expected value",
                   "invalid value: map, expected map with a single key"},
        ReaderCase{R"({"id":"x","kind":1,"title":"T"})", "expected value",
                   "invalid type: integer `1`, expected string or map"},
        ReaderCase{R"({"id":"x","kind":null,"title":"T"})", "expected value",
                   "invalid type: null, expected string or map"},
        ReaderCase{R"({"id":"x","kind":["login"],"title":"T"})", "expected value",
                   "invalid type: sequence, expected string or map"},
        ReaderCase{R"({"id":"x","kind":{"login":0},"title":"T"})",
                   "invalid type: integer `0`, expected unit"},
        // The name is looked up before the member value.
        ReaderCase{R"({"id":"x","kind":{"Login":0},"title":"T"})",
                   "unknown variant `Login`, expected one of `login`, `totp`, `note`, `card`"},
        ReaderCase{R"({"id":"x","kind":"Login","title":"T"})",
                   "unknown variant `Login`, expected one of `login`, `totp`, `note`, `card`"},
        // Nested records and their fields.
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":-1}})",
                   "invalid value: integer `-1`, expected u32"},
        ReaderCase{
            R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":4294967296}})",
            "invalid value: integer `4294967296`, expected u32"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":6.0}})",
                   "invalid type: floating point `6.0`, expected u32"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","digits":"6"}})",
                   "invalid type: string \"6\", expected u32"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":30.0}})",
                   "invalid type: floating point `30.0`, expected u64"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":-0}})",
                   "invalid type: floating point `-0.0`, expected u64"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":-1}})",
                   "invalid value: integer `-1`, expected u64"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","period":"30"}})",
                   "invalid type: string \"30\", expected u64"},
        ReaderCase{
            R"({"id":"x","kind":"totp","title":"T","totp":{"secret":"A","algorithm":"SHA1"}})",
            "unknown variant `SHA1`, expected one of `Sha1`, `Sha256`, `Sha512`"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":[]})",
                   "invalid length 0, expected struct TotpData with 6 elements"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":{"issuer":"I"}})",
                   "missing field `secret`"},
        ReaderCase{R"({"id":"x","kind":"totp","title":"T","totp":["A","","","Sha1",6,30,0]})",
                   "trailing characters", "invalid length 7, expected fewer elements in array"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":5})",
                   "invalid type: integer `5`, expected struct LoginData"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":"u"})",
                   "invalid type: string \"u\", expected struct LoginData"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":["u","e","p","w","n",[],7]})",
                   "trailing characters", "invalid length 7, expected fewer elements in array"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":null}})",
                   "invalid type: null, expected a sequence"},
        ReaderCase{
            R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[{"name":"n"}]}})",
            "missing field `value`"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[["n"]]}})",
                   "invalid length 1, expected struct CustomField with 3 elements"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","login":{"custom_fields":[true]}})",
                   "invalid type: boolean `true`, expected struct CustomField"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","favorite":null})",
                   "invalid type: null, expected a boolean"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","created_at":1.5})",
                   "invalid type: floating point `1.5`, expected i64"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","created_at":9223372036854775808})",
                   "invalid value: integer `9223372036854775808`, expected i64"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","folder":{}})",
                   "invalid type: map, expected a string"},
        ReaderCase{R"({"id":"x","kind":"login","title":"T","folder":5})",
                   "invalid type: integer `5`, expected a string"}));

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
