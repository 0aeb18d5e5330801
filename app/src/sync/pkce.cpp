#include "app/src/sync/pkce.h"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "core/src/sys/wipe.h"

namespace qh::sync {

namespace {

constexpr std::size_t kVerifierBytes = 48;
constexpr std::size_t kStateBytes = 16;
constexpr int kBase64Url = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

const unsigned char* as_bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

template <std::size_t N>
std::optional<std::string> random_text(sys::RandomSource& random) {
  std::array<std::uint8_t, N> bytes{};
  if (!random.fill(bytes)) return std::nullopt;
  std::string text = base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
  sys::wipe(std::span<std::uint8_t>(bytes));
  return text;
}

}  // namespace

PkceValues::~PkceValues() {
  sys::wipe(verifier);
  sys::wipe(state);
}

std::string base64url(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64Url), '\0');
  sodium_bin2base64(text.data(), text.size(), as_bytes(bytes), bytes.size(), kBase64Url);
  text.resize(text.size() - 1);  // the terminating zero that libsodium writes
  return text;
}

std::string code_challenge(std::string_view verifier) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), as_bytes(verifier), verifier.size());
  return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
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
