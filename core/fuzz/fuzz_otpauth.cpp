// Any text, valid UTF-8 or not, must give a result or InvalidTotpSecret, and every decoded text
// must be valid UTF-8.
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/model/error.h"
#include "core/src/totp/code.h"
#include "core/src/totp/otpauth.h"
#include "core/src/totp/secret.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool is_valid_utf8(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING ||
         U_SUCCESS(status);
}

bool is_invalid_secret(const qh::vault::VaultError& error) {
  return error == qh::vault::VaultError::invalid_totp_secret();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string decoded = qh::totp::percent_decode(text);
  require(is_valid_utf8(decoded));

  const std::string normalized = qh::totp::normalize_secret(text);
  require(is_valid_utf8(normalized));
  require(qh::totp::normalize_secret(normalized) == normalized);

  const auto parsed = qh::totp::parse_otpauth_uri(text);
  if (parsed) {
    require(!parsed->secret.empty());
    require(is_valid_utf8(parsed->issuer) && is_valid_utf8(parsed->account));
    const auto code = qh::totp::code_at(*parsed, 1700000000);
    require(code.has_value() && code->size() >= 6 && code->size() <= 8);
  } else {
    require(is_invalid_secret(parsed.error()));
  }

  const auto code = qh::totp::compute_totp(text, size, size % 3, static_cast<std::uint32_t>(size),
                                           qh::vault::TotpAlgorithm::Sha256);
  require(code ? code->size() >= 6 && code->size() <= 8 : is_invalid_secret(code.error()));
  return 0;
}
