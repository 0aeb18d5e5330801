#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace qh::json {

// An owned byte string in 16 bytes, for the strings and keys of parsed values: up to 15 bytes
// live in the object itself, a longer text in one block of exactly its size. Most keys and many
// values of a vault document are short, so most of them cost no block of their own (and no
// block for the wiping heap to overwrite when the tree goes). The bytes are not NUL-terminated.
class Text {
 public:
  Text() noexcept { bytes_[kTag] = 0; }
  Text(std::string_view text);
  Text(const char* text) : Text(std::string_view(text)) {}
  Text(const std::string& text) : Text(std::string_view(text)) {}
  Text(const Text& other) : Text(other.view()) {}
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text() { release(); }

  std::string_view view() const {
    if (!out_of_line()) return {reinterpret_cast<const char*>(bytes_), bytes_[kTag]};
    return {block(), block_size()};
  }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
    return a.view() <=> b.view();
  }
  // Against any other string, without first building a Text of it.
  template <class String>
    requires(std::convertible_to<const String&, std::string_view> && !std::same_as<String, Text>)
  friend bool operator==(const Text& a, const String& b) {
    return a.view() == std::string_view(b);
  }
  template <class String>
    requires(std::convertible_to<const String&, std::string_view> && !std::same_as<String, Text>)
  friend std::strong_ordering operator<=>(const Text& a, const String& b) {
    return a.view() <=> std::string_view(b);
  }

 private:
  static constexpr std::size_t kInlineBytes = 15;
  // The last byte: the length of an inline text, or kOutOfLine.
  static constexpr std::size_t kTag = 15;
  static constexpr unsigned char kOutOfLine = 0xFF;
  // An out-of-line text keeps the block's address in the first 8 bytes and its length in the 7
  // after them, least significant byte first: no text comes near 2^56 bytes.
  static constexpr std::size_t kSizeAt = sizeof(char*);
  static constexpr std::size_t kSizeBytes = kTag - kSizeAt;

  bool out_of_line() const { return bytes_[kTag] == kOutOfLine; }
  char* block() const {
    char* block;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  std::size_t block_size() const {
    std::size_t size = 0;
    for (std::size_t i = kSizeBytes; i-- > 0;) size = size << 8 | bytes_[kSizeAt + i];
    return size;
  }
  void release() noexcept;

  alignas(char*) unsigned char bytes_[16];
};

static_assert(sizeof(Text) == 16);

}  // namespace qh::json
