#include "core/src/text/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace qh::text {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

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

TEST(Base64, EncodesBase64UrlWithoutPadding) {
  const std::pair<std::vector<std::uint8_t>, std::string_view> cases[] = {
      {{}, ""},
      {bytes_of("f"), "Zg"},
      {bytes_of("fo"), "Zm8"},
      {bytes_of("foo"), "Zm9v"},
      {bytes_of("foob"), "Zm9vYg"},
      {{0xFB, 0xFF}, "-_8"},
      {{0xFB, 0xEF, 0xBE}, "----"},
      {{0xFF, 0xFF, 0xFF}, "____"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(encode_base64url(bytes), text);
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

// Where two long texts or byte strings first differ, so that a failure names a place instead
// of printing megabytes.
template <typename A, typename B>
std::string first_difference(const A& a, const B& b) {
  const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (in_a == a.end() && in_b == b.end()) return "none";
  return "at " + std::to_string(in_a - a.begin()) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

// OpenSSL's encoder as the oracle for the long, vectorised path: random bytes of lengths around
// every group and vector width and up to a megabyte, encoded by both; ours decodes the oracle's
// text back to the bytes.
TEST(Base64, LongInputsAgreeWithAnIndependentEncoder) {
  std::mt19937_64 generator(20261216);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t base : {1023u, 4096u, 65535u, 1u << 20}) {
    for (std::size_t d = 0; d < 4; ++d) lengths.push_back(base + d);
  }
  for (int i = 0; i < 8; ++i) lengths.push_back(generator() % (1u << 20));
  for (const std::size_t n : lengths) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t at = 0; at < n; at += 8) {
      const std::uint64_t word = generator();
      std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, n - at));
    }
    std::string oracle(4 * ((n + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(oracle.data()),
                                        bytes.data(), static_cast<int>(n));
    oracle.resize(static_cast<std::size_t>(written));

    const std::string ours = encode_base64(bytes);
    ASSERT_TRUE(ours == oracle) << n << " bytes, first difference "
                                << first_difference(ours, oracle);
    const auto decoded = decode_base64(oracle);
    ASSERT_TRUE(decoded) << n << " bytes";
    ASSERT_TRUE(*decoded == bytes)
        << n << " bytes, first difference " << first_difference(*decoded, bytes);

    std::string url = oracle.substr(0, oracle.find('='));
    std::replace(url.begin(), url.end(), '+', '-');
    std::replace(url.begin(), url.end(), '/', '_');
    const std::string ours_url = encode_base64url(bytes);
    ASSERT_TRUE(ours_url == url) << n << " bytes, first difference "
                                 << first_difference(ours_url, url);
  }
}

// The alphabet in order is the 48 bytes whose six-bit groups count from 0 to 63: each character
// encodes and decodes to its own value, in both alphabets.
TEST(Base64, EachCharacterStandsForItsPlaceInTheAlphabet) {
  auto bytes = decode_base64(kAlphabet);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 48u);
  // 000000 000001 000010 000011 ... 111100 111101 111110 111111
  const std::vector<std::uint8_t> first(bytes->begin(), bytes->begin() + 3);
  const std::vector<std::uint8_t> final(bytes->end() - 3, bytes->end());
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0x00, 0x10, 0x83}));
  EXPECT_EQ(final, (std::vector<std::uint8_t>{0xF3, 0xDF, 0xBF}));
  EXPECT_EQ(encode_base64(*bytes), kAlphabet);
  EXPECT_EQ(encode_base64url(*bytes), kUrlAlphabet);
}

// Each of the 256 byte values, once as the last character of a group in the middle of a text and
// once as the first of the last group: the 64 of the alphabet decode to their place, every other
// is refused.
TEST(Base64, EveryByteOutsideTheAlphabetIsRefused) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    const auto place = kAlphabet.find(c);
    const std::string middle = std::string("AAA") + c + "AAAA";
    const std::string last = std::string("AAAA") + c + "AAA";
    for (const std::string& text : {middle, last}) {
      auto decoded = decode_base64(text);
      if (place == std::string_view::npos) {
        EXPECT_FALSE(decoded) << "byte " << value << " in " << text;
        continue;
      }
      ASSERT_TRUE(decoded) << "byte " << value;
      std::vector<std::uint8_t> expected(6, 0);
      if (text == middle) expected[2] = static_cast<std::uint8_t>(place);
      if (text == last) expected[3] = static_cast<std::uint8_t>(place << 2);
      EXPECT_EQ(*decoded, expected) << "byte " << value;
    }
  }
}

// The stranger is caught wherever it stands in a long text, whichever part of the loop reads it.
TEST(Base64, AStrangerAnywhereInALongTextIsRefused) {
  const std::string good = encode_base64(std::vector<std::uint8_t>(300, 0xA5));
  ASSERT_TRUE(decode_base64(good));
  for (const char stranger : {'=', '-', '\x80', '\xFF', '\0'}) {
    for (std::size_t at = 0; at < good.size(); ++at) {
      std::string text = good;
      text[at] = stranger;
      EXPECT_FALSE(decode_base64(text)) << "byte " << int(stranger) << " at " << at;
    }
  }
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
    EXPECT_FALSE(decode_base64(text)) << text;
    std::array<std::uint8_t, 8> room{};
    for (std::size_t size = 0; size <= room.size(); ++size) {
      EXPECT_FALSE(decode_base64_into(text, std::span(room.data(), size))) << text;
    }
  }
}

TEST(Base64, TheEmptyTextIsTheEmptyByteString) {
  auto decoded = decode_base64("");
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->empty());
  EXPECT_TRUE(decode_base64_into("", {}));
}

// A key's buffer takes exactly the bytes of its text, and a text of another size is refused.
TEST(Base64, DecodingIntoABufferNeedsItsExactSize) {
  const std::string_view text = "Zm9vYmE=";  // "fooba"
  for (std::size_t size = 0; size <= 8; ++size) {
    std::vector<std::uint8_t> out(size, 0xEE);
    EXPECT_EQ(decode_base64_into(text, out), size == 5) << size;
    if (size == 5) {
      EXPECT_EQ(out, bytes_of("fooba"));
    }
  }
}

}  // namespace
}  // namespace qh::text
