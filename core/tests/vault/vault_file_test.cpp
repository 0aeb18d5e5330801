#include "core/src/vault/vault_file.h"

#include <gtest/gtest.h>

#include <string>

namespace qh::vault {
namespace {

VaultFile sample() {
  VaultFile file;
  file.format = "quillhaven";
  file.version = 1;
  file.kdf = {"argon2id", 65536, 3, 4, "AAECAwQFBgcICQoLDA0ODw=="};
  file.wrapped_key = {"n1", "c1"};
  file.vault = {"n2", "c2"};
  file.revision = 18446744073709551615u;
  return file;
}

TEST(VaultFileJson, WritesCompactlyInDeclarationOrderAndReadsBack) {
  std::string out;
  write_vault_file_json(out, sample());
  EXPECT_EQ(out,
            "{\"format\":\"quillhaven\",\"version\":1,\"kdf\":{\"algo\":\"argon2id\",\"m_cost\":"
            "65536,\"t_cost\":3,\"p_cost\":4,\"salt\":\"AAECAwQFBgcICQoLDA0ODw==\"},"
            "\"wrapped_key\":{\"nonce\":\"n1\",\"ct\":\"c1\"},\"vault\":{\"nonce\":\"n2\",\"ct\":"
            "\"c2\"},\"revision\":18446744073709551615}");
  auto back = read_vault_file_document(out);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, sample());
}

TEST(VaultFileJson, ReadingErrorsNameTheRecord) {
  const std::string kdf = R"({"algo":"a","m_cost":1,"t_cost":1,"p_cost":1,"salt":"s"})";
  const std::string blob = R"({"nonce":"n","ct":"c"})";
  auto file_with = [&](const std::string& kdf_text, const std::string& wrapped) {
    return R"({"format":"quillhaven","version":1,"kdf":)" + kdf_text + R"(,"wrapped_key":)" +
           wrapped + R"(,"vault":)" + blob + "}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "invalid length 0, expected struct VaultFile with 6 elements"},
      {"\"x\"", "invalid type: string \"x\", expected struct VaultFile"},
      {R"({"format":"quillhaven","version":1})", "missing field `kdf`"},
      {R"({"format":"a","format":"a"})", "duplicate field `format`"},
      {file_with(R"({"algo":"a","m_cost":1})", blob), "missing field `t_cost`"},
      {file_with(R"(["a",1,1,1])", blob),
       "invalid length 4, expected struct KdfHeader with 5 elements"},
      {file_with("7", blob), "invalid type: integer `7`, expected struct KdfHeader"},
      {file_with(R"({"algo":"a","m_cost":-1,"t_cost":1,"p_cost":1,"salt":"s"})", blob),
       "invalid value: integer `-1`, expected u32"},
      {file_with(R"({"algo":"a","m_cost":4294967296,"t_cost":1,"p_cost":1,"salt":"s"})", blob),
       "invalid value: integer `4294967296`, expected u32"},
      {file_with(kdf, R"(["n"])"), "invalid length 1, expected struct Blob with 2 elements"},
      {file_with(kdf, R"({"nonce":"n","ct":null})"), "invalid type: null, expected a string"},
      {file_with(kdf, "null"), "invalid type: null, expected struct Blob"},
  };
  for (const auto& [text, message] : cases) {
    auto read = read_vault_file_document(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message(), message) << text;
  }
}

TEST(VaultFileJson, RevisionIsOptionalAndOnlyWhiteSpaceMayFollow) {
  const std::string without =
      R"({"format":"f","version":2,"kdf":["a",1,2,3,"s"],"wrapped_key":["n","c"],"vault":["n","c"]})";
  auto read = read_vault_file_document(without + "\r\n\t ");
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->revision, 0u);
  EXPECT_EQ(read->kdf.p_cost, 3u);
  EXPECT_EQ(read->version, 2u);

  auto trailing = read_vault_file_document(without + "{}");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message(), "trailing characters");
}

}  // namespace
}  // namespace qh::vault
