#include "core/src/totp/otpauth.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

#include "core/src/text/ascii_case.h"
#include "core/src/text/percent_decode.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "core/src/totp/secret.h"

namespace qh::totp {
namespace {

using vault::TotpAlgorithm;
using vault::TotpData;
using vault::VaultError;

constexpr std::string_view kPrefix = "otpauth://totp/";

// An optional single "+" and then one or more decimal digits, within the range of T.
template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  T value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

TotpAlgorithm algorithm_named(std::string_view value) {
  const std::string name = text::ascii_upper(value);
  if (name == "SHA256") return TotpAlgorithm::Sha256;
  if (name == "SHA512") return TotpAlgorithm::Sha512;
  return TotpAlgorithm::Sha1;
}

void read_label(std::string_view label, TotpData& data) {
  const std::string decoded = percent_decode(label);
  const std::string_view text = decoded;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    data.account = std::string(text::trim_white_space(text));
    return;
  }
  data.issuer = std::string(text::trim_white_space(text.substr(0, colon)));
  data.account = std::string(text::trim_white_space(text.substr(colon + 1)));
}

// Applies one "key=value" parameter of the query; a later one with the same key overrides it,
// an unreadable number included.
void apply_parameter(std::string_view parameter, TotpData& data) {
  const std::size_t equals = parameter.find('=');
  const std::string key = text::ascii_lower(parameter.substr(0, equals));
  const std::string value = equals == std::string_view::npos
                                ? std::string()
                                : percent_decode(parameter.substr(equals + 1));

  if (key == "secret") {
    data.secret = normalize_secret(value);
  } else if (key == "issuer") {
    data.issuer = value;
  } else if (key == "digits") {
    data.digits = parse_unsigned<std::uint32_t>(value).value_or(6);
  } else if (key == "period") {
    data.period = parse_unsigned<std::uint64_t>(value).value_or(30);
  } else if (key == "algorithm") {
    data.algorithm = algorithm_named(value);
  }
}

}  // namespace

std::string percent_decode(std::string_view text) {
  return text::to_valid_utf8(text::percent_decode_keeping_strays(text, text::Plus::Space));
}

std::expected<TotpData, VaultError> parse_otpauth_uri(std::string_view uri) {
  if (!uri.starts_with(kPrefix)) return std::unexpected(VaultError::invalid_totp_secret());
  uri.remove_prefix(kPrefix.size());

  // The query is split before anything is decoded, so an encoded "&", "=" or "?" is data.
  const std::size_t question = uri.find('?');
  const std::string_view label = uri.substr(0, question);
  std::string_view query =
      question == std::string_view::npos ? std::string_view() : uri.substr(question + 1);

  TotpData data;
  read_label(label, data);

  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (!parameter.empty()) apply_parameter(parameter, data);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }

  if (data.secret.empty() || !decode_secret(data.secret)) {
    return std::unexpected(VaultError::invalid_totp_secret());
  }
  return data;
}

}  // namespace qh::totp
