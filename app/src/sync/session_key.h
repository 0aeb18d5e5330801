#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace qh::sync {

// The per-user key that seals the session tokens. Wiped when it goes away; never copied.
class SessionKey {
 public:
  static constexpr std::size_t kSize = 32;

  SessionKey() = default;
  SessionKey(const SessionKey&) = delete;
  SessionKey& operator=(const SessionKey&) = delete;
  SessionKey(SessionKey&& other) noexcept;
  SessionKey& operator=(SessionKey&& other) noexcept;
  ~SessionKey();

  std::span<std::uint8_t, kSize> bytes() { return bytes_; }
  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

// Where the key is kept between runs. Errors are the keeping facility's own texts.
class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The stored key, or none when the store holds none yet.
  virtual std::expected<std::optional<SessionKey>, std::string> find() = 0;
  virtual std::expected<void, std::string> store(const SessionKey& key) = 0;
};

}  // namespace qh::sync
