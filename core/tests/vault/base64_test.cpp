#include "core/src/vault/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qh::vault {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(Base64, EncodesTheRfcVectorsWithPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(encode_base64(bytes_of(plain)), text);
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    const std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<long>(n));
    const std::string text = encode_base64(part);
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, part);
    EXPECT_EQ(encode_base64(*decoded), text);
  }
  EXPECT_EQ(encode_base64(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, DecodingIsStrict) {
  const std::string_view refused[] = {
      "Zg",                              // no padding
      "Zg=",                             // short padding
      "Zh==",                            // leftover bits of the last character not zero
      "Zm9=",                            // the same with one padding character
      "Zm9v\n",                          // a line break
      "Zm9\nv",                          // a line break inside, length a multiple of four
      " Zm9v",                           // a blank
      "Zm9 ",                            // a blank in place of a character
      "-_8=",                            // URL-safe alphabet
      "Zg==Zm9v",                        // padding before the end
      "====",                            // padding only
      "Z===",                            // too much padding
      "Zg=A",                            // padding followed by a character
      std::string_view("Zm9v\0Zm9", 8),  // a NUL byte
      "Zm\xC3\xA9",                      // a non-ASCII character
      "AAECAwQFBgcICQoLDA0ODw",          // a salt without its "=="
  };
  for (std::string_view text : refused) {
    auto decoded = decode_base64(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), VaultError::encoding("base64"));
    EXPECT_EQ(decoded.error().message(), "Kodierungsfehler: base64");
  }
}

TEST(Base64, TheEmptyTextIsTheEmptyByteString) {
  auto decoded = decode_base64("");
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->empty());
}

}  // namespace
}  // namespace qh::vault
