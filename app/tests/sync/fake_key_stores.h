#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/src/sync/session_key.h"
#include "core/src/sys/random.h"

namespace qh::sync::testing {

inline SessionKey key_filled_with(std::uint8_t byte) {
  SessionKey key;
  for (auto& b : key.bytes()) b = byte;
  return key;
}

// A key store in memory: holds at most one key and counts how often one was stored.
class MemoryKeyStore final : public KeyStore {
 public:
  std::expected<std::optional<SessionKey>, std::string> find() override {
    if (!has_key_) return std::optional<SessionKey>();
    SessionKey copy;
    std::copy(key_.bytes().begin(), key_.bytes().end(), copy.bytes().begin());
    return std::optional<SessionKey>(std::move(copy));
  }
  std::expected<void, std::string> store(const SessionKey& key) override {
    std::copy(key.bytes().begin(), key.bytes().end(), key_.bytes().begin());
    has_key_ = true;
    ++stores_;
    return {};
  }

  void forget() { has_key_ = false; }
  int stores() const { return stores_; }

 private:
  SessionKey key_;
  bool has_key_ = false;
  int stores_ = 0;
};

// A key store that cannot be reached, like a session without a Secret Service.
class UnreachableKeyStore final : public KeyStore {
 public:
  static constexpr const char* kText = "Could not connect: No such file or directory";
  std::expected<std::optional<SessionKey>, std::string> find() override {
    return std::unexpected(std::string(kText));
  }
  std::expected<void, std::string> store(const SessionKey&) override {
    return std::unexpected(std::string(kText));
  }
};

// A random source that has stopped working.
class FailingRandom final : public sys::RandomSource {
 public:
  bool fill(std::span<std::uint8_t>) override { return false; }
};

}  // namespace qh::sync::testing
