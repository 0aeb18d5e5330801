#include "core/src/json/text.h"

#include <cstring>

namespace qh::json {

Text::Text(std::string_view text) {
  if (text.size() <= kInlineBytes) {
    // An empty view may have no address at all, which memcpy must not be given.
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    bytes_[kTag] = static_cast<unsigned char>(text.size());
    return;
  }
  // Allocated with new, so that the global heap overwrites the block when it is released.
  char* block = new char[text.size()];
  std::memcpy(block, text.data(), text.size());
  std::memcpy(bytes_, &block, sizeof block);
  std::size_t size = text.size();
  for (std::size_t i = 0; i < kSizeBytes; ++i, size >>= 8) {
    bytes_[kSizeAt + i] = static_cast<unsigned char>(size);
  }
  bytes_[kTag] = kOutOfLine;
}

Text::Text(Text&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.bytes_[kTag] = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) *this = Text(other);
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTag] = 0;
  }
  return *this;
}

void Text::release() noexcept {
  if (out_of_line()) delete[] block();
  bytes_[kTag] = 0;
}

}  // namespace qh::json
