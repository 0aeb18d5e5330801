#include "core/src/vault/open_vault.h"

#include <algorithm>
#include <span>

#include "core/src/model/item_json.h"
#include "core/src/sys/wipe.h"
#include "core/src/text/base64.h"
#include "core/src/vault/vault_file.h"

namespace qh::vault {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What a save reserves beyond the last plaintext: more than an edited entry adds.
constexpr std::size_t kPayloadSlackBytes = 64 * 1024;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Decodes a Base64 field of the file.
std::expected<std::vector<std::uint8_t>, VaultError> decode_field(std::string_view text) {
  auto bytes = text::decode_base64(text);
  if (!bytes) return std::unexpected(VaultError::encoding("base64"));
  return std::move(*bytes);
}

// Decodes a Base64 field that must hold exactly `N` bytes ("erwartete N Bytes" otherwise).
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, VaultError> decode_fixed(std::string_view text) {
  auto bytes = decode_field(text);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() != N) return std::unexpected(VaultError::encoding_expected_bytes(N));
  std::array<std::uint8_t, N> out;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace

std::expected<OpenVault, VaultError> OpenVault::create(std::string_view password,
                                                       sys::RandomSource& random) {
  return create(password, kDefaultKdfParams, random);
}

std::expected<OpenVault, VaultError> OpenVault::create(std::string_view password,
                                                       const KdfParams& costs,
                                                       sys::RandomSource& random) {
  OpenVault vault;
  vault.costs_ = costs;
  if (!random.fill(vault.salt_)) return std::unexpected(VaultError::random_unavailable());

  auto kek = derive_key(password, vault.salt_, costs);
  if (!kek) return std::unexpected(std::move(kek.error()));
  if (!random.fill(vault.data_key_.bytes())) {
    kek->wipe();
    return std::unexpected(VaultError::random_unavailable());
  }
  auto wrapped = seal(*kek, vault.data_key_.bytes(), random);
  kek->wipe();
  if (!wrapped) return std::unexpected(std::move(wrapped.error()));

  vault.wrapped_key_ct_ = std::move(wrapped->ciphertext);
  vault.wrapped_key_nonce_ = wrapped->nonce;
  return vault;
}

std::expected<OpenVault, VaultError> OpenVault::unlock(std::string_view file_bytes,
                                                       std::string_view password) {
  auto file = read_vault_file_document(file_bytes);
  if (!file) return std::unexpected(VaultError::serialization(file.error().display()));

  if (file->format != kFormatWord || file->version != kFormatVersion) {
    return std::unexpected(VaultError::unsupported_format());
  }

  auto salt = decode_fixed<kSaltBytes>(file->kdf.salt);
  if (!salt) return std::unexpected(std::move(salt.error()));

  // The file's costs as they stand, within the bounds a vault may ask for; derive_key's own
  // lower bounds are reported first, as derive_key would.
  const KdfParams costs{file->kdf.m_cost, file->kdf.t_cost, file->kdf.p_cost};
  if (auto checked = check_kdf_params(costs); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto checked = check_stored_kdf_limits(costs); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  auto kek = derive_key(password, *salt, costs);
  if (!kek) return std::unexpected(std::move(kek.error()));

  auto wrap_nonce = decode_fixed<kNonceBytes>(file->wrapped_key.nonce);
  if (!wrap_nonce) {
    kek->wipe();
    return std::unexpected(std::move(wrap_nonce.error()));
  }
  auto wrapped_ct = decode_field(file->wrapped_key.ct);
  if (!wrapped_ct) {
    kek->wipe();
    return std::unexpected(std::move(wrapped_ct.error()));
  }
  auto unwrapped = unseal(*kek, *wrap_nonce, *wrapped_ct);
  kek->wipe();
  if (!unwrapped) return std::unexpected(std::move(unwrapped.error()));

  OpenVault vault;
  const bool key_fits = unwrapped->size() == sys::SecretKey::kSize;
  if (key_fits) std::copy(unwrapped->begin(), unwrapped->end(), vault.data_key_.data());
  sys::wipe(*unwrapped);
  if (!key_fits) return std::unexpected(VaultError::wrong_password_or_corrupt());

  auto payload_nonce = decode_field(file->vault.nonce);
  if (!payload_nonce) return std::unexpected(std::move(payload_nonce.error()));
  auto payload_ct = decode_field(file->vault.ct);
  if (!payload_ct) return std::unexpected(std::move(payload_ct.error()));
  auto payload = unseal(vault.data_key_, *payload_nonce, *payload_ct);
  if (!payload) return std::unexpected(std::move(payload.error()));

  // The plaintext's block is wiped by the heap when it is released here.
  auto data = read_vault_data_document(as_text(*payload));
  if (!data) return std::unexpected(VaultError::serialization(data.error().display()));

  vault.wrapped_key_ct_ = std::move(*wrapped_ct);
  vault.data_ = std::move(*data);
  vault.salt_ = *salt;
  vault.wrapped_key_nonce_ = *wrap_nonce;
  vault.revision_ = file->revision;
  vault.costs_ = costs;
  vault.payload_bytes_ = payload->size();
  return vault;
}

std::expected<std::string, VaultError> OpenVault::to_bytes(sys::RandomSource& random) {
  // Counts calls, not successful writes: it stays raised whatever follows.
  ++revision_;

  // Room for the last plaintext and an edit more, so that it is written in one block: each
  // block a growing text leaves behind is one more copy of the plaintext to move and to wipe.
  // The heap wipes the block when it is released here.
  std::string payload;
  payload.reserve(payload_bytes_ + kPayloadSlackBytes);
  write_vault_data_json(payload, data_);
  payload_bytes_ = payload.size();
  auto sealed = seal(data_key_, as_bytes(payload), random);
  if (!sealed) return std::unexpected(std::move(sealed.error()));

  VaultFile file;
  file.format = kFormatWord;
  file.version = kFormatVersion;
  file.kdf = {std::string(kKdfAlgorithm), costs_.m_cost, costs_.t_cost, costs_.p_cost,
              text::encode_base64(salt_)};
  file.wrapped_key = {text::encode_base64(wrapped_key_nonce_),
                      text::encode_base64(wrapped_key_ct_)};
  file.vault = {text::encode_base64(sealed->nonce), text::encode_base64(sealed->ciphertext)};
  file.revision = revision_;

  std::string out;
  out.reserve(file.vault.ct.size() + 512);
  write_vault_file_json(out, file);
  return out;
}

std::expected<void, VaultError> OpenVault::change_password(std::string_view new_password,
                                                           sys::RandomSource& random) {
  Salt salt;
  if (!random.fill(salt)) return std::unexpected(VaultError::random_unavailable());
  auto kek = derive_key(new_password, salt, costs_);
  if (!kek) return std::unexpected(std::move(kek.error()));
  auto wrapped = seal(*kek, data_key_.bytes(), random);
  kek->wipe();
  if (!wrapped) return std::unexpected(std::move(wrapped.error()));

  salt_ = salt;
  wrapped_key_ct_ = std::move(wrapped->ciphertext);
  wrapped_key_nonce_ = wrapped->nonce;
  return {};
}

}  // namespace qh::vault
