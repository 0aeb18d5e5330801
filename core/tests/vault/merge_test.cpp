#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/vault/open_vault.h"
#include "core/tests/vault/support.h"

namespace qh::vault {
namespace {

using testing::empty_vault;
using testing::make_item;

// A vault whose only item is `stored`, with its updated_at as given (add_item stamps `now`).
OpenVault vault_holding(const Item& stored) {
  OpenVault vault = empty_vault();
  EXPECT_TRUE(vault.add_item(stored, stored.updated_at));
  return vault;
}

TEST(Merge, OnlyAStrictlyNewerItemReplacesTheStoredOneWhole) {
  struct Case {
    std::int64_t stored, incoming;
    bool replaced;
  };
  for (const Case c : {Case{200, 200, false}, Case{200, 201, true}, Case{0, -5, false},
                       Case{-10, -9, true}, Case{INT64_MAX, INT64_MIN, false}}) {
    OpenVault vault = vault_holding(make_item("id", "hier", c.stored));
    Item theirs = make_item("id", "dort", c.incoming);
    theirs.created_at = 42;
    theirs.favorite = true;
    vault.merge_from({{theirs}, {}});
    ASSERT_EQ(vault.data().items.size(), 1u);
    const Item& now = vault.data().items[0];
    if (c.replaced) {
      EXPECT_EQ(now, theirs) << c.stored << " vs " << c.incoming;
    } else {
      EXPECT_EQ(now.title, "hier") << c.stored << " vs " << c.incoming;
      EXPECT_EQ(now.updated_at, c.stored);
    }
  }
}

TEST(Merge, IntoAnEmptyVaultAppendsInOrderAndKeepsTheNewestOfARepeatedId) {
  for (auto [first, second] : {std::pair{10, 20}, std::pair{20, 10}}) {
    OpenVault vault = empty_vault();
    vault.merge_from(
        {{make_item("x", "X"), make_item("twin", "t" + std::to_string(first), first),
          make_item("y", "Y"), make_item("twin", "t" + std::to_string(second), second)},
         {}});
    const auto& items = vault.data().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "x");
    EXPECT_EQ(items[1].title, "t20");
    EXPECT_EQ(items[2].id, "y");
  }
}

TEST(Merge, KeepsOwnItemsInPlaceAndAppendsTheMissingOnes) {
  OpenVault vault = empty_vault();
  for (auto id : {"a", "b", "c"}) ASSERT_TRUE(vault.add_item(make_item(id, id), 5));
  vault.merge_from({{make_item("d", "d"), make_item("b", "B", 6), make_item("e", "e")}, {}});
  std::vector<std::string> seen;
  for (const auto& item : vault.data().items) seen.push_back(item.title);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "B", "c", "d", "e"}));
}

TEST(Merge, FolderNamesAreAppendedOnceEachInIncomingOrder) {
  OpenVault vault = empty_vault();
  vault.merge_from({{}, {"Privat"}});
  vault.merge_from({{}, {"Work", "work", "Work", "Privat"}});
  EXPECT_EQ(vault.data().folders, (std::vector<std::string>{"Privat", "Work", "work"}));
}

TEST(Merge, AnEmptyOrIdenticalCopyChangesNothing) {
  OpenVault vault = empty_vault();
  ASSERT_TRUE(vault.add_item(make_item("a", "A"), 3));
  ASSERT_TRUE(vault.add_item(make_item("a", "A2"), 4));
  vault.merge_from({{}, {"F"}});
  const VaultData before = vault.data();
  vault.merge_from({});
  EXPECT_EQ(vault.data(), before);
  vault.merge_from(vault.data());  // the vault's own data, read while the vault changes
  EXPECT_EQ(vault.data(), before);
}

// The merged vault came from a copy holding "kopie" at second 10; meanwhile the vault it was
// copied from (`held`) kept or saved its own version.
TEST(MergeSavedMeanwhile, AnItemSavedSinceTheCopyAlsoWinsATieOfSeconds) {
  struct Case {
    Item merged, held;
    std::string title;
  };
  for (const Case& c : {
           Case{make_item("a", "dort", 10), make_item("a", "hier", 10), "hier"},
           Case{make_item("a", "dort", 10), make_item("a", "kopie", 10), "dort"},
           Case{make_item("a", "dort", 11), make_item("a", "hier", 10), "dort"},
           Case{make_item("a", "dort", 10), make_item("a", "hier", 11), "hier"},
       }) {
    OpenVault merged = vault_holding(c.merged);
    merged.merge_saved_meanwhile({{c.held, make_item("b", "neu", 12)}, {"F"}},
                                 {{make_item("a", "kopie", 10)}, {}});
    const auto& items = merged.data().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, c.title) << c.merged.title << " vs " << c.held.title;
    EXPECT_EQ(items[1].title, "neu");
    EXPECT_EQ(merged.data().folders, std::vector<std::string>{"F"});
  }
}

}  // namespace
}  // namespace qh::vault
