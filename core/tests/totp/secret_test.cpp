#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/src/totp/secret.h"

namespace qh::totp {
namespace {

std::string key_text(std::string_view secret) {
  const auto key = decode_secret(secret);
  EXPECT_TRUE(key.has_value()) << secret;
  if (!key) return "<failed>";
  return std::string(key->bytes().begin(), key->bytes().end());
}

TEST(NormalizeSecret, DropsEveryWhiteSpaceCharacterWherever) {
  const char* white_space[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",
                               "\u0085", "\u00A0", "\u1680", "\u2000", "\u2005", "\u200A",
                               "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  for (const char* ws : white_space) {
    const std::string text = std::string(ws) + "ab" + ws + "c" + ws;
    EXPECT_EQ(normalize_secret(text), "ABC") << text;
  }
}

TEST(NormalizeSecret, KeepsFormatCharactersThatAreNotWhiteSpace) {
  // Zero-width space, word joiner, byte order mark, Mongolian vowel separator.
  for (const char* kept : {"\u200B", "\u2060", "\uFEFF", "\u180E"}) {
    EXPECT_EQ(normalize_secret(std::string("A") + kept), std::string("A") + kept);
  }
  EXPECT_EQ(normalize_secret("ab-c=d_1"), "AB-C=D_1");
}

TEST(NormalizeSecret, UsesTheFullUpperCaseMappingWithoutLocaleRules) {
  const struct {
    const char* text;
    const char* upper;
  } cases[] = {
      {"stra\u00DFe", "STRASSE"},        // sharp s
      {"\uFB01", "FI"},                  // ligature fi
      {"\u0131", "I"},                   // dotless i
      {"i", "I"},                        // no Turkish dotted capital I
      {"i\u0307", "I\u0307"},            // no Lithuanian removal of the dot above
      {"\u0149", "\u02BCN"},             // n preceded by apostrophe
      {"\u0390", "\u0399\u0308\u0301"},  // one character to three
      {"\u03AC\u03B2", "\u0386\u0392"},  // no Greek accent removal
      {"\u017F", "S"},                   // long s
      {"\U00010428", "\U00010400"},      // outside the basic plane
      {"\u00E9 \u00E9", "\u00C9\u00C9"},
  };
  // The process's default locale must not matter either.
  const std::string saved = uloc_getDefault();
  for (const char* locale : {"en_US", "tr_TR", "lt_LT", "el_GR"}) {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (const auto& c : cases) EXPECT_EQ(normalize_secret(c.text), c.upper) << locale;
  }
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(saved.c_str(), &status);
}

TEST(NormalizeSecret, ReplacesInvalidUtf8) {
  EXPECT_EQ(normalize_secret("a\xFF"
                             "b"),
            "A\uFFFD"
            "B");
  EXPECT_EQ(normalize_secret("\xC3"), "\uFFFD");
}

TEST(NormalizeSecret, HandlesLongNonAsciiText) {
  // Long enough to be upper-cased in several chunks; every chunk must come through.
  std::string text;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    text += "\u00DF\u3000a";
    expected += "SSA";
  }
  EXPECT_EQ(normalize_secret(text), expected);
}

TEST(DecodeSecret, DecodesStrictUnpaddedBase32) {
  const struct {
    const char* secret;
    const char* bytes;
  } cases[] = {
      {"", ""},
      {"MY", "f"},
      {"MZXQ", "fo"},
      {"MZXW6", "foo"},
      {"MZXW6YQ", "foob"},
      {"MZXW6YTB", "fooba"},
      {"MZXW6YTBOI", "foobar"},
      {"mzxw 6ytb\toi", "foobar"},
      {" \u00A0\n", ""},
      {"\u017Fa", "\x90"},  // long s upper-cases to S, which is a symbol
  };
  for (const auto& c : cases) EXPECT_EQ(key_text(c.secret), c.bytes) << c.secret;
  EXPECT_EQ(key_text("77777777"), std::string(5, '\xFF'));
}

TEST(DecodeSecret, RefusesEverythingElse) {
  const char* bad[] = {
      "MZXW6===",  // padding
      "MZXW6=",      "MZ-XW6",       "MZXW0",  "MZXW1",     "MZXW8", "MZXW9",
      "A",           "AAA",          "AAAAAA", "AAAAAAAAA",  // remainder 1, 3, 6
      "AB",          "AAAB",         "AAAAB",  "AAAAAAB",    // non-zero left-over bits
      "MZXW6\u00C9", "\uFF2D\uFF3A",                         // non-ASCII, full-width letters
      "MZ\xFFXW6",   "M.ZXW6",
  };
  for (const char* secret : bad) {
    const auto key = decode_secret(secret);
    ASSERT_FALSE(key.has_value()) << secret;
    EXPECT_EQ(key.error(), vault::VaultError::invalid_totp_secret());
  }
  EXPECT_FALSE(decode_secret(std::string_view("MZXW6\0", 6)).has_value());
}

TEST(DecodeSecret, AcceptsZeroLeftOverBitsForEveryRemainder) {
  EXPECT_EQ(key_text("AE"), "\x01");
  EXPECT_EQ(key_text("AAAQ"), std::string("\x00\x01", 2));
  EXPECT_EQ(key_text("AAAAC"), std::string("\x00\x00\x01", 3));
  EXPECT_EQ(key_text("AAAAAAI"), std::string("\x00\x00\x00\x01", 4));
}

TEST(DecodeSecret, HandlesMegabytesOfInput) {
  std::string secret;
  for (int i = 0; i < 200000; ++i) secret += "mzxw 6ytb\n";
  const auto key = decode_secret(secret);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->bytes().size(), 5u * 200000);
  secret += "=";
  EXPECT_FALSE(decode_secret(secret).has_value());
}

}  // namespace
}  // namespace qh::totp
