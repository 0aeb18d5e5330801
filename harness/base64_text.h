#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/src/text/base64.h"

namespace qh::testing {

// The standard Base64 of `bytes`, padded, for the key and signature forms tests write.
inline std::string base64(std::string_view bytes) {
  return text::encode_base64(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace qh::testing
