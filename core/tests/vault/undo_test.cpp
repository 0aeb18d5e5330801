#include <gtest/gtest.h>

#include <string>

#include "core/src/vault/open_vault.h"
#include "core/tests/vault/support.h"

namespace qh::vault {
namespace {

using testing::CountingRandom;
using testing::empty_vault;
using testing::make_item;

// Items a, dup (first), b, dup (second), c, each with its own timestamps.
OpenVault vault_with_a_shared_id() {
  OpenVault vault = empty_vault();
  std::int64_t now = 100;
  for (auto [id, title] :
       {std::pair{"a", "A"}, {"dup", "erstes"}, {"b", "B"}, {"dup", "zweites"}, {"c", "C"}}) {
    EXPECT_TRUE(vault.add_item(make_item(id, title), now++));
  }
  return vault;
}

TEST(Undo, TakesBackEveryKindOfItemChangeExactly) {
  OpenVault vault = vault_with_a_shared_id();
  const VaultData before = vault.data();
  CountingRandom random;

  auto undo = vault.undo_point();
  ASSERT_TRUE(vault.update_item(make_item("b", "neu"), 900, &undo));
  ASSERT_TRUE(vault.delete_item("dup", &undo));
  ASSERT_TRUE(vault.add_item(make_item("", "angehängt"), 901, random, &undo));
  ASSERT_TRUE(vault.delete_item("a", &undo));
  ASSERT_NE(vault.data(), before);

  std::move(undo).roll_back(vault);
  EXPECT_EQ(vault.data(), before);
}

TEST(Undo, TakesBackTheRevisionAndAPasswordChange) {
  OpenVault vault = empty_vault();
  CountingRandom random;
  ASSERT_TRUE(vault.to_bytes(random));
  const auto revision = vault.revision();
  const Salt salt = vault.salt();
  const Nonce nonce = vault.wrapped_key_nonce();
  const auto wrapped = vault.wrapped_key_ct();

  auto undo = vault.undo_point();
  ASSERT_TRUE(vault.change_password("ein neues Passwort", random));
  ASSERT_TRUE(vault.to_bytes(random));
  ASSERT_NE(vault.salt(), salt);

  std::move(undo).roll_back(vault);
  EXPECT_EQ(vault.revision(), revision);
  EXPECT_EQ(vault.salt(), salt);
  EXPECT_EQ(vault.wrapped_key_nonce(), nonce);
  EXPECT_EQ(vault.wrapped_key_ct(), wrapped);
}

TEST(Undo, AnUndoPointWithoutChangesLeavesTheVaultAsItIs) {
  OpenVault vault = vault_with_a_shared_id();
  const VaultData before = vault.data();
  vault.undo_point().roll_back(vault);
  EXPECT_EQ(vault.data(), before);
}

}  // namespace
}  // namespace qh::vault
