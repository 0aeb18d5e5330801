#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/src/sync/session_key.h"

namespace qh::testing {

inline sync::SessionKey key_filled_with(std::uint8_t byte) {
  sync::SessionKey key;
  for (auto& b : key.bytes()) b = byte;
  return key;
}

// A key store in memory: holds at most one key and counts how often one was stored.
class MemoryKeyStore final : public sync::KeyStore {
 public:
  std::expected<std::optional<sync::SessionKey>, std::string> find() override {
    if (!has_key_) return std::optional<sync::SessionKey>();
    sync::SessionKey copy;
    std::copy(key_.bytes().begin(), key_.bytes().end(), copy.bytes().begin());
    return std::optional<sync::SessionKey>(std::move(copy));
  }
  std::expected<void, std::string> store(const sync::SessionKey& key) override {
    std::copy(key.bytes().begin(), key.bytes().end(), key_.bytes().begin());
    has_key_ = true;
    ++stores_;
    return {};
  }

  void forget() { has_key_ = false; }
  int stores() const { return stores_; }

 private:
  sync::SessionKey key_;
  bool has_key_ = false;
  int stores_ = 0;
};

// A key store that cannot be reached, like a session without a Secret Service.
class UnreachableKeyStore final : public sync::KeyStore {
 public:
  static constexpr const char* kText = "Could not connect: No such file or directory";
  std::expected<std::optional<sync::SessionKey>, std::string> find() override {
    return std::unexpected(std::string(kText));
  }
  std::expected<void, std::string> store(const sync::SessionKey&) override {
    return std::unexpected(std::string(kText));
  }
};

}  // namespace qh::testing
