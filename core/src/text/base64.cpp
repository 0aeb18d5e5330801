#include "core/src/text/base64.h"

namespace qh::text {
namespace {

// All ones when lo < c < hi, else zero, for c, lo and hi in 0..127: both differences are
// negative only inside the range, and the sign bit of their AND is spread by an arithmetic
// shift. No comparison the compiler could turn into a branch, and eight bits wide, so that a
// vector register takes sixteen or thirty-two characters at once.
constexpr std::uint8_t inside(int lo, std::uint8_t c, int hi) {
  const auto above_lo = static_cast<std::int8_t>(lo - c);
  const auto below_hi = static_cast<std::int8_t>(c - hi);
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(above_lo & below_hi) >> 7);
}

// The value 0..63 of one character, or 0xFF when it is none of the alphabet's. The high bit of
// `bad` is set for such a character: for a byte above 0x7F by that bit itself, which the ranges
// below leave out of account.
constexpr std::uint8_t sextet_of(std::uint8_t character, std::uint8_t& bad) {
  const auto c = static_cast<std::uint8_t>(character & 0x7F);
  std::uint8_t value = 0xFF;
  value += inside('A' - 1, c, 'Z' + 1) & static_cast<std::uint8_t>(c - 'A' + 1);
  value += inside('a' - 1, c, 'z' + 1) & static_cast<std::uint8_t>(c - 'a' + 26 + 1);
  value += inside('0' - 1, c, '9' + 1) & static_cast<std::uint8_t>(c - '0' + 52 + 1);
  value += inside('+' - 1, c, '+' + 1) & (62 + 1);
  value += inside('/' - 1, c, '/' + 1) & (63 + 1);
  bad |= value | character;
  return value;
}

// The characters for 62 and 63, where the two alphabets differ.
struct LastTwo {
  char for_62;
  char for_63;
};
constexpr LastTwo kStandard{'+', '/'};
constexpr LastTwo kUrl{'-', '_'};

// The character of one six-bit value: "A" moved on past each range the value has left behind,
// in wrapping eight-bit arithmetic.
constexpr char character_of(std::uint8_t sextet, LastTwo last) {
  auto c = static_cast<std::uint8_t>(sextet + 'A');
  c += inside(25, sextet, 64) & static_cast<std::uint8_t>('a' - 26 - 'A');
  c += inside(51, sextet, 64) & static_cast<std::uint8_t>('0' - 52 - ('a' - 26));
  c += inside(61, sextet, 64) & static_cast<std::uint8_t>(last.for_62 - 62 - ('0' - 52));
  c += inside(62, sextet, 64) & static_cast<std::uint8_t>(last.for_63 - 63 - (last.for_62 - 62));
  return static_cast<char>(c);
}

// The loops over whole groups are compiled once for every processor and once each with SSSE3 and
// AVX2, picked when the program starts: with byte shuffles at hand the compiler vectorises them,
// while plain x86-64 leaves it only the scalar form.
__attribute__((target_clones("default", "ssse3", "avx2"))) void encode_groups(
    const std::uint8_t* __restrict in, char* __restrict out, std::size_t groups, LastTwo last) {
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t x = in[3 * g];
    const std::uint8_t y = in[3 * g + 1];
    const std::uint8_t z = in[3 * g + 2];
    out[4 * g] = character_of(x >> 2, last);
    out[4 * g + 1] = character_of(static_cast<std::uint8_t>(((x & 0x03) << 4) | (y >> 4)), last);
    out[4 * g + 2] = character_of(static_cast<std::uint8_t>(((y & 0x0F) << 2) | (z >> 6)), last);
    out[4 * g + 3] = character_of(z & 0x3F, last);
  }
}

// Returns the high bit of `bad` for every character that is none of the alphabet's.
__attribute__((target_clones("default", "ssse3", "avx2"))) std::uint8_t decode_groups(
    const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::size_t groups) {
  std::uint8_t bad = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t a = sextet_of(in[4 * g], bad);
    const std::uint8_t b = sextet_of(in[4 * g + 1], bad);
    const std::uint8_t c = sextet_of(in[4 * g + 2], bad);
    const std::uint8_t d = sextet_of(in[4 * g + 3], bad);
    out[3 * g] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    out[3 * g + 1] = static_cast<std::uint8_t>((b << 4) | (c >> 2));
    out[3 * g + 2] = static_cast<std::uint8_t>((c << 6) | d);
  }
  return bad;
}

std::string encode(std::span<const std::uint8_t> bytes, LastTwo last, bool padded) {
  const std::size_t groups = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  std::string text(groups * 4 + (rest == 0 ? 0 : padded ? 4 : rest + 1), '=');
  encode_groups(bytes.data(), text.data(), groups, last);
  if (rest != 0) {
    const std::uint8_t* in = bytes.data() + 3 * groups;
    char* out = text.data() + 4 * groups;
    const std::uint8_t y = rest == 2 ? in[1] : 0;
    out[0] = character_of(in[0] >> 2, last);
    out[1] = character_of(static_cast<std::uint8_t>(((in[0] & 0x03) << 4) | (y >> 4)), last);
    if (rest == 2) out[2] = character_of(static_cast<std::uint8_t>((y & 0x0F) << 2), last);
  }
  return text;
}

// The number of "=" at the end of a text whose length is a multiple of four. Where the padding
// stands follows from the length of what was encoded, which is no secret.
std::size_t padding_of(std::string_view text) {
  if (text.empty() || text.back() != '=') return 0;
  return text[text.size() - 2] == '=' ? 2 : 1;
}

// Decodes `text` (a non-zero multiple of four characters ending in `padding` "=") into `out`,
// which has room for exactly the decoded bytes. Every character is read, whatever came before.
bool decode(std::string_view text, std::size_t padding, std::uint8_t* out) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  // All groups but the last, whose padding needs a look of its own.
  const std::size_t groups = text.size() / 4 - 1;
  // Its high bit is set once any character was none of the alphabet's or a leftover bit was set.
  std::uint8_t bad = decode_groups(in, out, groups);
  in += 4 * groups;
  out += 3 * groups;

  // The last group: its padding counts as zero bits, and "=" before the padding is refused as
  // any other stranger.
  std::uint32_t group = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::uint8_t value = k < 4 - padding ? sextet_of(in[k], bad) : 0;
    group = (group << 6) | (value & 0x3F);
  }
  // The bits of the last digit that belong to no output byte must be zero, so that every byte
  // string has exactly one text: any of them set sets the high bit of `bad`.
  const std::uint32_t leftover = group & (padding == 2 ? 0xFFFF : padding == 1 ? 0xFF : 0);
  bad |= static_cast<std::uint8_t>((0u - leftover) >> 24);
  out[0] = static_cast<std::uint8_t>(group >> 16);
  if (padding < 2) out[1] = static_cast<std::uint8_t>(group >> 8);
  if (padding < 1) out[2] = static_cast<std::uint8_t>(group);
  return (bad & 0x80) == 0;
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  return encode(bytes, kStandard, true);
}

std::string encode_base64url(std::span<const std::uint8_t> bytes) {
  return encode(bytes, kUrl, false);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>();
  const std::size_t padding = padding_of(text);
  std::vector<std::uint8_t> out(text.size() / 4 * 3 - padding);
  if (!decode(text, padding, out.data())) return std::nullopt;
  return out;
}

bool decode_base64_into(std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() % 4 != 0) return false;
  if (text.empty()) return out.empty();
  const std::size_t padding = padding_of(text);
  if (text.size() / 4 * 3 - padding != out.size()) return false;
  return decode(text, padding, out.data());
}

}  // namespace qh::text
