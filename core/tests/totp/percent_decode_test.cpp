#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/src/text/utf8.h"
#include "core/src/totp/otpauth.h"

namespace qh::totp {
namespace {

#define R "\xEF\xBF\xBD"  // U+FFFD in UTF-8

TEST(PercentDecode, DecodesEscapesAndPlus) {
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"", ""},
      {"a+b", "a b"},
      {"%2B", "+"},
      {"%20x%20", " x "},
      {"%4a%4A", "JJ"},
      {"%25", "%"},
      {"%2525", "%25"},  // decoded bytes are not scanned again
      {"%3A%26%3D%3F", ":&=?"},
      {"100%", "100%"},
      {"%", "%"},
      {"%4", "%4"},
      {"%G1", "%G1"},
      {"%zz", "%zz"},
      {"%%41", "%A"},
      {"%C3%A9", "\u00E9"},
      {"\u00E9+%E2%82%AC", "\u00E9 \u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

TEST(PercentDecode, ReplacesEachMaximalIllFormedSubsequence) {
  const struct {
    const char* text;
    const char* decoded;
  } cases[] = {
      {"%FF", R},
      {"a%80b", "a" R "b"},       // lone continuation byte
      {"%C3", R},                 // truncated two-byte sequence
      {"%E2%82", R},              // truncated three-byte sequence: one replacement
      {"%F0%9F%98", R},           // truncated four-byte sequence: one replacement
      {"%F0%9F%98A", R "A"},      // the byte that breaks it is read again
      {"%C0%AF", R R},            // overlong two-byte form
      {"%E0%80%AF", R R R},       // overlong three-byte form
      {"%F0%8F%BF%BF", R R R R},  // overlong four-byte form
      {"%ED%A0%80", R R R},       // high surrogate
      {"%ED%BF%BF", R R R},       // low surrogate
      {"%F4%90%80%80", R R R R},  // above U+10FFFF
      {"%F5%80%80%80", R R R R},  // lead bytes above F4
      {"%FE%FF", R R},
      {"%EF%BF%BD", R},  // U+FFFD itself is well-formed
      {"%F4%8F%BF%BF", "\U0010FFFF"},
      {"%ED%9F%BF", "\uD7FF"},
      // The example of the Unicode standard for U+FFFD substitution.
      {"%61%F1%80%80%E1%80%C2%62%80%63%80%BF%64", "a" R R R "b" R "c" R R "d"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
  // Raw bytes in the text are read the same way as decoded ones.
  EXPECT_EQ(percent_decode("\xF0\x9F\x98"
                           "A\xC0"),
            R "A" R);
}

// ICU's converter follows the same recommended practice; compare on many random byte strings
// drawn mostly from the bytes that matter at sequence borders.
TEST(ToValidUtf8, AgreesWithIcuOnRandomBytes) {
  const std::uint8_t interesting[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                      0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
                                      0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 random(20240601);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) {
      b = static_cast<char>(random() % 4 == 0 ? random() % 256
                                              : interesting[random() % sizeof interesting]);
    }

    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> utf16(bytes.size() + 1);
    std::int32_t length = 0;
    u_strFromUTF8WithSub(utf16.data(), static_cast<std::int32_t>(utf16.size()), &length,
                         bytes.data(), static_cast<std::int32_t>(bytes.size()), 0xFFFD, nullptr,
                         &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::string expected(static_cast<std::size_t>(length) * 3 + 1, '\0');
    std::int32_t expected_length = 0;
    u_strToUTF8(expected.data(), static_cast<std::int32_t>(expected.size()), &expected_length,
                utf16.data(), length, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    expected.resize(static_cast<std::size_t>(expected_length));

    ASSERT_EQ(text::to_valid_utf8(bytes), expected) << ::testing::PrintToString(bytes);
  }
}

TEST(PercentDecode, IsLinearOnMegabytes) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += "%F0%9F+%";
  const std::string decoded = percent_decode(text);
  EXPECT_EQ(decoded.size(), 300000u * (3 + 1 + 1));
}

#undef R

}  // namespace
}  // namespace qh::totp
