// The JSON forms of the vault's records: written form, defaults, required fields, enum forms,
// integer fields and round trips.
#include <gtest/gtest.h>

#include <string>

#include "core/src/json/record.h"
#include "core/src/model/item_json.h"

namespace qh::vault {
namespace {

std::string written(const Item& item) {
  std::string out;
  write_item_json(out, item);
  return out;
}

std::string written(const VaultData& data) {
  std::string out;
  write_vault_data_json(out, data);
  return out;
}

// The display text of the error of reading `text` as a whole document, or "ok".
template <class Read>
std::string error_of(std::string_view text, Read read) {
  auto result = json::read_document(text, read);
  return result ? "ok" : result.error().display();
}

Item full_item() {
  Item item;
  item.id = "2f1c";
  item.kind = ItemKind::Card;
  item.title = "Bank \"Nord\"";
  item.favorite = true;
  item.folder = "Finanzen";
  item.login = LoginData{"u",
                         "e@x.de",
                         "p\\w",
                         "https://x.de/",
                         "line1\nline2",
                         {{"PIN", "1234", true}, {"Kundennr.", "K-9", false}}};
  item.totp = TotpData{"JBSWY3DP", "Nord", "u", TotpAlgorithm::Sha512, 8, 60};
  item.note = "caf\xC3\xA9";
  item.created_at = -5;
  item.updated_at = 1700000000;
  return item;
}

TEST(WriteItem, AbsentOptionalsAreNullAndKeysInDeclarationOrder) {
  Item item;
  item.id = "x";
  item.kind = ItemKind::Note;
  item.title = "T";
  EXPECT_EQ(written(item),
            R"({"id":"x","kind":"note","title":"T","favorite":false,"folder":null,"login":null,)"
            R"("totp":null,"note":null,"created_at":0,"updated_at":0})");
}

TEST(WriteItem, NestedRecordsEnumsAndEscapes) {
  EXPECT_EQ(
      written(full_item()),
      R"({"id":"2f1c","kind":"card","title":"Bank \"Nord\"","favorite":true,"folder":"Finanzen",)"
      R"("login":{"username":"u","email":"e@x.de","password":"p\\w","url":"https://x.de/",)"
      R"("notes":"line1\nline2","custom_fields":[{"name":"PIN","value":"1234","hidden":true},)"
      R"({"name":"Kundennr.","value":"K-9","hidden":false}]},)"
      R"("totp":{"secret":"JBSWY3DP","issuer":"Nord","account":"u","algorithm":"Sha512",)"
      R"("digits":8,"period":60},"note":"caf)"
      "\xC3\xA9"
      R"(","created_at":-5,"updated_at":1700000000})");
}

TEST(WriteVaultData, EmptyVault) {
  EXPECT_EQ(written(VaultData{}), R"({"items":[],"folders":[]})");
  auto read = read_vault_data_document("{}");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, VaultData{});
}

TEST(RoundTrip, EveryRecordReadsBackEqual) {
  VaultData data;
  data.items.push_back(full_item());
  Item bare;
  bare.id = "";
  bare.kind = ItemKind::Login;  // a login entry without a login payload stays as it is
  bare.title = "";
  data.items.push_back(bare);
  Item totp_only = full_item();
  totp_only.login.reset();
  totp_only.kind = ItemKind::Totp;
  totp_only.totp->algorithm = TotpAlgorithm::Sha256;
  totp_only.totp->digits = 0;
  totp_only.totp->period = 0;
  data.items.push_back(totp_only);
  data.folders = {"Finanzen", "", "\x01\x7f\"\\/"};

  const std::string text = written(data);
  auto read = read_vault_data_document(text);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, data);
  EXPECT_EQ(written(*read), text);
}

TEST(ReadItem, DefaultsWhenOnlyTheRequiredKeysAreGiven) {
  auto read = read_item_document(R"({"title":"T","kind":"totp","id":"x"})");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  Item expected;
  expected.id = "x";
  expected.kind = ItemKind::Totp;
  expected.title = "T";
  EXPECT_EQ(*read, expected);
}

TEST(ReadItem, ArrayForm) {
  auto read = read_item_document(R"(["x","note","T"])");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->id, "x");
  EXPECT_EQ(read->kind, ItemKind::Note);
  EXPECT_EQ(read->title, "T");
  EXPECT_FALSE(read->favorite);
  EXPECT_FALSE(read->login.has_value());
  EXPECT_EQ(read->updated_at, 0);

  auto full = read_item_document(R"(["x","card","T",true,"f",[],{"secret":"S"},"n",1,2])");
  ASSERT_TRUE(full.has_value()) << full.error().display();
  EXPECT_EQ(full->login, LoginData{});
  ASSERT_TRUE(full->totp.has_value());
  EXPECT_EQ(full->totp->secret, "S");
  EXPECT_EQ(full->updated_at, 2);
}

TEST(ReadItem, UndeclaredKeysAreSkippedAndNotCarried) {
  auto read = read_item_document(
      R"({"id":"x","extra":{"deep":[[{}]]},"kind":"login","extra":1,"title":"T"})");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(written(*read).find("extra"), std::string::npos);
}

TEST(ReadTotpData, DefaultsAndEnumForms) {
  auto read = read_totp_data_document(R"({"secret":"S"})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (TotpData{"S", "", "", TotpAlgorithm::Sha1, 6, 30}));

  read = read_totp_data_document(R"({"secret":"S","algorithm":{"Sha256":null},"digits":0})");
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->algorithm, TotpAlgorithm::Sha256);
  EXPECT_EQ(read->digits, 0u);
}

TEST(ReadLoginData, EmptyObjectAndEmptyArrayAreEmptyLogins) {
  for (std::string_view text : {"{}", "[]"}) {
    auto read = json::read_document(text, read_login_data_json);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, LoginData{});
  }
}

TEST(ReadCustomField, HiddenDefaultsToFalse) {
  auto read = json::read_document(R"({"name":"n","value":"v"})", read_custom_field_json);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (CustomField{"n", "v", false}));
}

TEST(ReadVaultData, ErrorsOfTheDocumentAndTheirPositions) {
  EXPECT_EQ(error_of("{\"items\":[],\"folders\":[]}\n  ", read_vault_data_json), "ok");
  EXPECT_EQ(error_of(R"({"items":[]} [])", read_vault_data_json),
            "trailing characters at line 1 column 14");
  EXPECT_EQ(error_of("{\"items\":[\n  {\"id\":\"a\",\"kind\":\"note\"}\n]}", read_vault_data_json),
            "missing field `title` at line 2 column 26");
  EXPECT_EQ(error_of(R"({"items":null})", read_vault_data_json),
            "invalid type: null, expected a sequence at line 1 column 13");
  EXPECT_EQ(error_of(R"({"folders":["a",1]})", read_vault_data_json),
            "invalid type: integer `1`, expected a string at line 1 column 17");
  EXPECT_EQ(error_of(R"([])", read_vault_data_json), "ok");
  EXPECT_EQ(error_of(R"([[],[],1])", read_vault_data_json),
            "trailing characters at line 1 column 8");
  EXPECT_EQ(error_of(R"("x")", read_vault_data_json),
            "invalid type: string \"x\", expected struct VaultData at line 1 column 3");
  EXPECT_EQ(error_of("", read_vault_data_json), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(error_of(R"({"items":[{"id":"a","kind":"note","title":"T"})", read_vault_data_json),
            "EOF while parsing a list at line 1 column 46");
}

TEST(ReadString, EscapedAndLiteralCharactersReadTheSame) {
  auto escaped = read_item_document(R"({"id":"caf\u00e9","kind":"note","title":"\"\\\n"})");
  auto literal =
      read_item_document("{\"id\":\"caf\xC3\xA9\",\"kind\":\"note\",\"title\":\"\\\"\\\\\\n\"}");
  ASSERT_TRUE(escaped.has_value() && literal.has_value());
  EXPECT_EQ(*escaped, *literal);
  EXPECT_EQ(escaped->title, "\"\\\n");
}

}  // namespace
}  // namespace qh::vault
