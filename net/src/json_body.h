#pragma once

#include <expected>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/src/json/parse.h"
#include "core/src/json/record.h"
#include "net/src/http_client.h"

namespace qh::net {

// A reply body as any JSON value; anything else (empty, bad syntax, trailing bytes) fails
// with the decoding text, whatever the reader's own message was.
std::expected<json::Value, Failure> json_body(std::string_view body);

// A reply body read by `read(reader)`, which gives std::expected<T, json::Error> (a record
// reader, say), followed by nothing but white space; any read error becomes the decoding text.
template <class Read>
auto decode_json_body(std::string_view body, Read&& read)
    -> std::expected<typename std::invoke_result_t<Read&, json::Reader&>::value_type, Failure> {
  auto decoded = json::read_document(body, std::forward<Read>(read));
  if (!decoded) return std::unexpected(Failure{Failure::Kind::Decode, std::string(kDecodeText)});
  return std::move(*decoded);
}

}  // namespace qh::net
