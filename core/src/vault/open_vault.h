#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/model/error.h"
#include "core/src/model/item.h"
#include "core/src/sys/random.h"
#include "core/src/sys/secret_key.h"
#include "core/src/vault/envelope.h"
#include "core/src/vault/kdf.h"

namespace qh::vault {

inline constexpr std::size_t kSaltBytes = 16;
using Salt = std::array<std::uint8_t, kSaltBytes>;

// The unlocked vault in memory: the decrypted items and folders, and everything needed to write
// the vault file again without the master password. Invariant: unsealing `wrapped_key_ct` under
// `wrapped_key_nonce` with derive_key(P, salt, costs) gives `data_key`, P being the password of
// the last create, unlock or change_password.
//
// The data key wipes itself when the vault is released and in every moved-from vault; a vault
// is move-only, like its key. The plaintext of an unlock or a save is wiped when its block is
// released, as every heap block is.
// An OpenVault takes no lock; one thread uses it at a time. Every draw of randomness comes from
// the source passed in, the operating system's by default.
class OpenVault {
 public:
  class Undo;

  // A new, empty vault with revision 0, keyed with the default costs. Nothing is written.
  static std::expected<OpenVault, VaultError> create(
      std::string_view password, sys::RandomSource& random = sys::system_random());
  // The same with other costs (tests, benchmarks); they must pass derive_key's checks.
  static std::expected<OpenVault, VaultError> create(std::string_view password,
                                                     const KdfParams& costs,
                                                     sys::RandomSource& random);

  // Opens the bytes of a vault file or cloud copy; every check in the order the format needs:
  // a foreign or damaged header fails before the costly key derivation.
  static std::expected<OpenVault, VaultError> unlock(std::string_view file_bytes,
                                                     std::string_view password);

  // Raises the revision (first, and for good even when sealing fails), seals `data` under the
  // data key with a fresh nonce, and gives the compact file bytes. Derives no key.
  std::expected<std::string, VaultError> to_bytes(sys::RandomSource& random = sys::system_random());

  // Seals the same data key under a key from `new_password` and a new salt, with the vault's
  // costs. On failure the vault is exactly as before. Nothing is written.
  std::expected<void, VaultError> change_password(std::string_view new_password,
                                                  sys::RandomSource& random = sys::system_random());

  // Where a change made from now on can be taken back to: the revision and key wrap as they
  // stand. The item operations record what they replace or remove into it when given one.
  Undo undo_point() const;

  // Item operations. Ids are compared as exact byte strings; ids need not be unique.
  //
  // The first item with `id`, or nullptr.
  const Item* get_item(std::string_view id) const;
  // Appends `item` with created_at = updated_at = `now`; an empty id is replaced by a random
  // UUID v4 first. Gives the stored id. RandomUnavailable leaves the vault unchanged.
  std::expected<std::string, VaultError> add_item(Item item, std::int64_t now,
                                                  sys::RandomSource& random = sys::system_random(),
                                                  Undo* undo = nullptr);
  // Puts `item` in place of the first stored item with its id, keeping that item's created_at
  // and setting updated_at to `now`. NotFound when no item has the id.
  std::expected<void, VaultError> update_item(Item item, std::int64_t now, Undo* undo = nullptr);
  // Removes every item with `id`, keeping the order of the rest. NotFound when none had it.
  std::expected<void, VaultError> delete_item(std::string_view id, Undo* undo = nullptr);
  // Brings every item and folder of `incoming` in; an item replaces the stored one of the same
  // id only when it is strictly newer. Nothing is removed. Linear in the number of items.
  void merge_from(const VaultData& incoming);
  // For a vault merged from a copy of `held` taken earlier (`handed_off`): brings in what was
  // saved into `held` since, by merge_from's rules. An item saved in the same second as the
  // version it replaced wins as well: it is the later one, although the clock cannot tell.
  void merge_saved_meanwhile(const VaultData& held, const VaultData& handed_off);

  const VaultData& data() const { return data_; }
  std::uint64_t revision() const { return revision_; }
  const KdfParams& costs() const { return costs_; }
  const Salt& salt() const { return salt_; }
  const Nonce& wrapped_key_nonce() const { return wrapped_key_nonce_; }
  const std::vector<std::uint8_t>& wrapped_key_ct() const { return wrapped_key_ct_; }

 private:
  OpenVault() = default;
  friend class Undo;

  // Declaration order matters for release: the data key is wiped (by its own destructor) before
  // the members declared ahead of it are released.
  std::vector<std::uint8_t> wrapped_key_ct_;
  VaultData data_;
  sys::SecretKey data_key_;
  Salt salt_{};
  Nonce wrapped_key_nonce_{};
  std::uint64_t revision_ = 0;
  KdfParams costs_;
  // The size of the last plaintext unsealed or sealed, so that a save can reserve its buffer.
  std::size_t payload_bytes_ = 0;
};

// How to take back the changes made to a vault since its undo point, for a caller whose save of
// those changes failed: roll_back puts the vault back exactly as it was then (items in their
// places with their timestamps, the key wrap of a password change, the revision).
class OpenVault::Undo {
 public:
  void roll_back(OpenVault& vault) &&;

 private:
  friend class OpenVault;
  Undo(const OpenVault& vault);

  std::uint64_t revision_;
  Salt salt_;
  Nonce wrapped_key_nonce_;
  std::vector<std::uint8_t> wrapped_key_ct_;
  // Each item change with what it displaced, taken back newest first.
  struct Step {
    enum class Kind : std::uint8_t { Appended, Replaced, Removed } kind;
    std::size_t index;
    std::optional<Item> item;  // the replaced or removed item
  };
  std::vector<Step> steps_;
};

}  // namespace qh::vault
