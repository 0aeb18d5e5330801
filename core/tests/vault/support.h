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
#include "harness/fake_random.h"
#include "harness/source_dir.h"

namespace qh::testing {

// Cheap costs, so that the many unlocks of the tests (and the sanitizer run) stay fast.
inline constexpr vault::KdfParams kSmallCosts{64, 1, 1};

inline std::string read_fixture(const std::string& name) {
  const std::string path = (testing::source_dir() / "core/tests/vault/fixtures" / name).string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads file bytes as a VaultFile, lets `change` edit it, and writes it again compactly.
inline std::string rewrite(const std::string& bytes,
                           const std::function<void(vault::VaultFile&)>& change) {
  auto file = vault::read_vault_file_document(bytes);
  if (!file) throw std::runtime_error("not a vault file: " + file.error().display());
  change(*file);
  std::string out;
  vault::write_vault_file_json(out, *file);
  return out;
}

inline vault::VaultFile parse_file(const std::string& bytes) {
  auto file = vault::read_vault_file_document(bytes);
  if (!file) throw std::runtime_error("not a vault file: " + file.error().display());
  return *file;
}

// A small-cost vault and its first file, made with the system random source.
struct SmallVault {
  vault::OpenVault vault;
  std::string bytes;
};
inline SmallVault make_small_vault(std::string_view password) {
  auto vault = vault::OpenVault::create(password, kSmallCosts, sys::system_random());
  if (!vault) throw std::runtime_error(vault.error().message());
  auto bytes = vault->to_bytes();
  if (!bytes) throw std::runtime_error(bytes.error().message());
  return {std::move(*vault), std::move(*bytes)};
}

}  // namespace qh::testing

namespace qh::testing {

inline vault::OpenVault empty_vault() {
  auto vault = vault::OpenVault::create("pw", kSmallCosts, sys::system_random());
  if (!vault) throw std::runtime_error(vault.error().message());
  return std::move(*vault);
}

inline vault::Item make_item(std::string id, std::string title, std::int64_t updated_at = 0) {
  vault::Item item;
  item.id = std::move(id);
  item.title = std::move(title);
  item.updated_at = updated_at;
  return item;
}

}  // namespace qh::testing
