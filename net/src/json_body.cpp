#include "net/src/json_body.h"

namespace qh::net {

std::expected<json::Value, Failure> json_body(std::string_view body) {
  auto value = json::parse_value(body);
  if (!value) return std::unexpected(Failure{Failure::Kind::Decode, std::string(kDecodeText)});
  return std::move(*value);
}

}  // namespace qh::net
