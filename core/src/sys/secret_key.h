#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/src/sys/wipe.h"

namespace qh::sys {

// Key bytes that wipe themselves: when they are destroyed, and when they move into another
// holder. Move-only, so that a key exists in one place only; whatever holds one is move-only in
// turn. Exactly `Size` bytes (all zeros until set), or, with std::dynamic_extent, as many as it
// is given.
template <std::size_t Size>
class BasicSecretKey {
  static constexpr bool kFixed = Size != std::dynamic_extent;
  using Storage =
      std::conditional_t<kFixed, std::array<std::uint8_t, Size>, std::vector<std::uint8_t>>;

 public:
  static constexpr std::size_t kSize = Size;

  BasicSecretKey() = default;
  explicit BasicSecretKey(std::span<const std::uint8_t, Size> bytes) {
    if constexpr (kFixed) {
      std::ranges::copy(bytes, bytes_.begin());
    } else {
      bytes_.assign(bytes.begin(), bytes.end());
    }
  }
  // Takes the buffer over, so that no copy of the bytes is left behind.
  explicit BasicSecretKey(std::vector<std::uint8_t>&& bytes)
    requires(!kFixed)
      : bytes_(std::move(bytes)) {}
  BasicSecretKey(const BasicSecretKey&) = delete;
  BasicSecretKey& operator=(const BasicSecretKey&) = delete;
  BasicSecretKey(BasicSecretKey&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.wipe();
  }
  BasicSecretKey& operator=(BasicSecretKey&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
      other.wipe();
    }
    return *this;
  }
  ~BasicSecretKey() { wipe(); }

  std::span<std::uint8_t, Size> bytes() { return bytes_; }
  std::span<const std::uint8_t, Size> bytes() const { return bytes_; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  // Overwrites the key with zeros now.
  void wipe() { sys::wipe(bytes_.data(), bytes_.size()); }

 private:
  Storage bytes_{};
};

// The 32-byte keys: the vault's data key, the key that seals the session tokens.
using SecretKey = BasicSecretKey<kKeyBytes>;

}  // namespace qh::sys
