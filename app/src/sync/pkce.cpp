#include "app/src/sync/pkce.h"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "core/src/sys/wipe.h"
#include "core/src/text/base64.h"

namespace qh::sync {

namespace {

constexpr std::size_t kVerifierBytes = 48;
constexpr std::size_t kStateBytes = 16;

const unsigned char* as_bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

template <std::size_t N>
std::optional<std::string> random_text(sys::RandomSource& random) {
  std::array<std::uint8_t, N> bytes{};
  if (!random.fill(bytes)) return std::nullopt;
  std::string encoded = text::encode_base64url(bytes);
  sys::wipe(std::span<std::uint8_t>(bytes));
  return encoded;
}

}  // namespace

PkceValues::~PkceValues() {
  sys::wipe(verifier);
  sys::wipe(state);
}

std::string code_challenge(std::string_view verifier) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), as_bytes(verifier), verifier.size());
  return text::encode_base64url(digest);
}

std::optional<PkceValues> make_pkce_values(sys::RandomSource& random) {
  PkceValues values;
  auto verifier = random_text<kVerifierBytes>(random);
  if (!verifier) return std::nullopt;
  values.verifier = std::move(*verifier);
  values.challenge = code_challenge(values.verifier);
  auto state = random_text<kStateBytes>(random);
  if (!state) return std::nullopt;
  values.state = std::move(*state);
  return values;
}

}  // namespace qh::sync
