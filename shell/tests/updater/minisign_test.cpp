#include "shell/src/updater/minisign.h"

#include <gtest/gtest.h>

#include "core/src/text/base64.h"
#include "harness/signing_fixture.h"

namespace qh::shell {
namespace {

using testing::base64;
using testing::SigningKey;
using testing::TempFolder;
using testing::write_file;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Verifies `file` in pieces of `piece` bytes, as a download delivers it.
std::expected<void, std::string> verify(const std::string& pubkey, const std::string& signature,
                                        std::string_view file, std::size_t piece = 4096) {
  auto key = parse_minisign_public_key(pubkey);
  auto sig = parse_minisign_signature(signature);
  if (!key) return std::unexpected(key.error());
  if (!sig) return std::unexpected(sig.error());
  auto verifier = MinisignVerifier::start(*key, std::move(*sig));
  if (!verifier) return std::unexpected(verifier.error());
  for (std::size_t at = 0; at < file.size(); at += piece) {
    verifier->update(bytes_of(file.substr(at, piece)));
  }
  return verifier->finish(bytes_of(file));
}

class MinisignTest : public ::testing::Test {
 protected:
  TempFolder folder;
  SigningKey key{folder.path(), "release"};
  std::filesystem::path package = folder.path() / "quillhaven";
  std::string content = std::string(100'000, 'q') + "end";
  void SetUp() override { write_file(package, content); }
};

TEST_F(MinisignTest, AcceptsTheToolsPrehashedAndLegacySignatures) {
  for (const bool legacy : {false, true}) {
    const std::string signature = key.sign(package, legacy);
    EXPECT_TRUE(verify(key.pubkey(), signature, content)) << legacy;
    EXPECT_TRUE(verify(key.pubkey(), signature, content, 1)) << legacy;
  }
}

TEST_F(MinisignTest, RefusesAnotherFileOrAnotherKey) {
  const SigningKey other(folder.path(), "other");
  for (const bool legacy : {false, true}) {
    const std::string signature = key.sign(package, legacy);
    std::string changed = content;
    changed[5000] ^= 1;
    auto refused = verify(key.pubkey(), signature, changed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the update's signature does not match the downloaded file");
    EXPECT_FALSE(verify(key.pubkey(), signature, content.substr(1)));

    refused = verify(other.pubkey(), signature, content);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("signed with another key"), std::string::npos);
  }
}

TEST_F(MinisignTest, RefusesAnAlteredTrustedComment) {
  const std::string signature = key.sign(package, false, "timestamp:1 file:quillhaven");
  const auto bytes = text::decode_base64(signature);
  ASSERT_TRUE(bytes);
  std::string text(bytes->begin(), bytes->end());
  const auto at = text.find("file:quillhaven");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 15, "file:quillhavem");
  const auto refused = verify(key.pubkey(), base64(text), content);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the update's trusted comment does not match its signature");
}

TEST(MinisignKeys, ReadsTheConfiguredKeyAndItsId) {
  const auto key = parse_minisign_public_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDE4QzE1OUI3M0M4NEIzNwpSV1EzUzhoem14V0"
      "1RWGtUT3BlZUh3cC9tS0d6R2VtTG9LVksvVm01VWRuaW42TlA0VXh3VVplaQo=");
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key_id_text(key->key_id), "418C159B73C84B37");
}

TEST(MinisignKeys, RefusesWhatIsNotAKeyOrASignature) {
  const std::string key_line = base64("Ed" + std::string(40, '\x11'));
  // Without its final line feed the file is still whole.
  EXPECT_TRUE(parse_minisign_public_key(base64("untrusted comment: x\n" + key_line)));
  for (const std::string& text :
       {std::string("not base64!"), base64("untrusted comment: x\n"),
        base64("comment: x\n" + key_line + "\n"),
        base64("untrusted comment: x\n" + base64("Ed" + std::string(39, '\x11')) + "\n"),
        base64("untrusted comment: x\n" + base64("EX" + std::string(40, '\x11')) + "\n")}) {
    EXPECT_FALSE(parse_minisign_public_key(text)) << text;
  }
  const std::string sig_line = base64("ED" + std::string(72, '\x22'));
  const std::string global = base64(std::string(64, '\x33'));
  EXPECT_TRUE(parse_minisign_signature(
      base64("untrusted comment: a\n" + sig_line + "\ntrusted comment: b\n" + global + "\n")));
  for (const std::string& text :
       {base64("untrusted comment: a\n" + sig_line + "\n"),
        base64("untrusted comment: a\n" + sig_line + "\ncomment: b\n" + global + "\n"),
        base64("untrusted comment: a\n" + base64("Ex" + std::string(72, '\x22')) +
               "\ntrusted comment: b\n" + global + "\n"),
        base64("untrusted comment: a\n" + sig_line + "\ntrusted comment: b\n" +
               base64(std::string(63, '\x33')) + "\n")}) {
    EXPECT_FALSE(parse_minisign_signature(text)) << text;
  }
}

}  // namespace
}  // namespace qh::shell
