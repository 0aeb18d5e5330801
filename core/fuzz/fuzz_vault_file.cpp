// Vault file bytes from outside: reading never crashes, a file that reads is written back in the
// same form, every Base64 text that decodes encodes back to itself, and a file with tiny costs
// goes through the whole unlock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/src/text/base64.h"
#include "core/src/vault/open_vault.h"
#include "core/src/vault/vault_file.h"

namespace {

void check_base64(const std::string& text) {
  auto bytes = qh::text::decode_base64(text);
  if (bytes && qh::text::encode_base64(*bytes) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = qh::vault::read_vault_file_document(text);
  if (!file) return 0;

  std::string written;
  qh::vault::write_vault_file_json(written, *file);
  auto again = qh::vault::read_vault_file_document(written);
  if (!again || !(*again == *file)) std::abort();

  for (const std::string* field : {&file->kdf.salt, &file->wrapped_key.nonce, &file->wrapped_key.ct,
                                   &file->vault.nonce, &file->vault.ct}) {
    check_base64(*field);
  }

  // Only costs that keep each run fast reach the key derivation.
  if (file->kdf.m_cost <= 64 && file->kdf.t_cost <= 1 && file->kdf.p_cost <= 1) {
    auto vault = qh::vault::OpenVault::unlock(text, "fixture-pass");
    if (vault) {
      auto bytes = vault->to_bytes();
      if (!bytes || !qh::vault::OpenVault::unlock(*bytes, "fixture-pass")) std::abort();
    }
  }
  return 0;
}
