#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/src/sys/wipe.h"

namespace qh::sys {

// A 32-byte key that wipes itself: when it is destroyed, and when its bytes are moved into
// another key. Move-only, so that the key exists in one place only; whatever holds one is
// move-only in turn.
class SecretKey {
 public:
  static constexpr std::size_t kSize = kKeyBytes;

  SecretKey() = default;  // all zeros
  explicit SecretKey(std::span<const std::uint8_t, kSize> bytes) {
    for (std::size_t i = 0; i < kSize; ++i) bytes_[i] = bytes[i];
  }
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  SecretKey& operator=(SecretKey&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }
  ~SecretKey() { wipe(); }

  std::span<std::uint8_t, kSize> bytes() { return bytes_; }
  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  // Overwrites the key with zeros now (wipe_key).
  void wipe() { wipe_key(bytes_); }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace qh::sys
