#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>

#include "core/src/sys/random.h"
#include "core/src/vault/kdf.h"
#include "core/src/vault/open_vault.h"
#include "core/src/vault/vault_file.h"
#include "harness/source_dir.h"

namespace qh::vault::testing {

// Cheap costs, so that the many unlocks of the tests (and the sanitizer run) stay fast.
inline constexpr KdfParams kSmallCosts{64, 1, 1};

// A deterministic source: byte i of its stream is i mod 256, continued across draws (the stream
// the fixture generator uses). Draw number `fail_at` (counted from 0) and every later one fail.
class CountingRandom final : public sys::RandomSource {
 public:
  explicit CountingRandom(std::size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}

  bool fill(std::span<std::uint8_t> out) override {
    if (draws_++ >= fail_at_) return false;
    for (auto& byte : out) byte = static_cast<std::uint8_t>(position_++);
    return true;
  }
  // Lets draws fail from now on.
  void fail_from_now() { fail_at_ = draws_; }
  void stop_failing() { fail_at_ = SIZE_MAX; }
  std::size_t draws() const { return draws_; }

 private:
  std::size_t fail_at_;
  std::size_t draws_ = 0;
  std::size_t position_ = 0;
};

inline std::string read_fixture(const std::string& name) {
  const std::string path = (tests::source_dir() / "core/tests/vault/fixtures" / name).string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads file bytes as a VaultFile, lets `change` edit it, and writes it again compactly.
inline std::string rewrite(const std::string& bytes,
                           const std::function<void(VaultFile&)>& change) {
  auto file = read_vault_file_document(bytes);
  if (!file) throw std::runtime_error("not a vault file: " + file.error().display());
  change(*file);
  std::string out;
  write_vault_file_json(out, *file);
  return out;
}

inline VaultFile parse_file(const std::string& bytes) {
  auto file = read_vault_file_document(bytes);
  if (!file) throw std::runtime_error("not a vault file: " + file.error().display());
  return *file;
}

// A small-cost vault and its first file, made with the system random source.
struct SmallVault {
  OpenVault vault;
  std::string bytes;
};
inline SmallVault make_small_vault(std::string_view password) {
  auto vault = OpenVault::create(password, kSmallCosts, sys::system_random());
  if (!vault) throw std::runtime_error(vault.error().message());
  auto bytes = vault->to_bytes();
  if (!bytes) throw std::runtime_error(bytes.error().message());
  return {std::move(*vault), std::move(*bytes)};
}

}  // namespace qh::vault::testing

namespace qh::vault::testing {

inline OpenVault empty_vault() {
  auto vault = OpenVault::create("pw", kSmallCosts, sys::system_random());
  if (!vault) throw std::runtime_error(vault.error().message());
  return std::move(*vault);
}

inline Item make_item(std::string id, std::string title, std::int64_t updated_at = 0) {
  Item item;
  item.id = std::move(id);
  item.title = std::move(title);
  item.updated_at = updated_at;
  return item;
}

}  // namespace qh::vault::testing
