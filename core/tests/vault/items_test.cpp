#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/vault/open_vault.h"
#include "core/tests/vault/support.h"

namespace qh::vault {
namespace {

using testing::CountingRandom;
using testing::empty_vault;
using testing::make_item;

std::vector<std::string> titles(const OpenVault& vault) {
  std::vector<std::string> out;
  for (const auto& item : vault.data().items) out.push_back(item.title);
  return out;
}

// Items a, dup (first), b, dup (second), c.
OpenVault vault_with_a_shared_id() {
  OpenVault vault = empty_vault();
  for (auto [id, title] :
       {std::pair{"a", "A"}, {"dup", "erstes"}, {"b", "B"}, {"dup", "zweites"}, {"c", "C"}}) {
    EXPECT_TRUE(vault.add_item(make_item(id, title), 100));
  }
  return vault;
}

TEST(Items, AnIdSharedByTwoItemsActsOnTheRightOnes) {
  OpenVault vault = vault_with_a_shared_id();
  ASSERT_NE(vault.get_item("dup"), nullptr);
  EXPECT_EQ(vault.get_item("dup")->title, "erstes");

  ASSERT_TRUE(vault.update_item(make_item("dup", "neu"), 200));
  EXPECT_EQ(titles(vault), (std::vector<std::string>{"A", "neu", "B", "zweites", "C"}));

  ASSERT_TRUE(vault.delete_item("dup"));
  EXPECT_EQ(titles(vault), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(vault.get_item("dup"), nullptr);
}

TEST(Items, AMergeCanReplaceOnlyTheLastItemOfASharedId) {
  OpenVault vault = vault_with_a_shared_id();
  vault.merge_from({{make_item("dup", "von aussen", 101)}, {}});
  EXPECT_EQ(titles(vault), (std::vector<std::string>{"A", "erstes", "B", "von aussen", "C"}));
}

TEST(Items, AddGivesAnEmptyIdARandomUuidV4) {
  CountingRandom random;
  OpenVault vault = empty_vault();
  auto id = vault.add_item(make_item("", "neu"), 1, random);
  ASSERT_TRUE(id);
  // Bytes 0 to 15 of the counting stream, with the version and variant bits set.
  EXPECT_EQ(*id, "00010203-0405-4607-8809-0a0b0c0d0e0f");
  ASSERT_NE(vault.get_item(*id), nullptr);
  EXPECT_EQ(vault.get_item(*id)->title, "neu");

  for (int i = 0; i < 50; ++i) {
    auto other = vault.add_item(make_item("", "x"), 1);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->size(), 36u);
    EXPECT_EQ((*other)[14], '4');
    EXPECT_NE(std::string_view("89ab").find((*other)[19]), std::string_view::npos);
    for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ((*other)[k], '-');
    for (char ch : *other)
      EXPECT_TRUE(ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'));
  }
}

TEST(Items, AddKeepsAGivenIdEvenWhenItIsTakenAndStampsBothTimes) {
  OpenVault vault = empty_vault();
  Item first = make_item("same", "eins", 9);
  first.created_at = 3;
  auto id = vault.add_item(first, 50);
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "same");
  auto again = vault.add_item(make_item("same", "zwei"), 60);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "same");
  ASSERT_EQ(vault.data().items.size(), 2u);
  EXPECT_EQ(vault.data().items[0].created_at, 50);
  EXPECT_EQ(vault.data().items[0].updated_at, 50);
  EXPECT_EQ(vault.data().items[1].title, "zwei");
}

TEST(Items, AddWithoutRandomnessFailsOnlyWhenAnIdIsNeeded) {
  OpenVault vault = empty_vault();
  ASSERT_TRUE(vault.add_item(make_item("a", "A"), 1));
  const VaultData before = vault.data();
  CountingRandom failing(0);
  auto id = vault.add_item(make_item("", "B"), 2, failing);
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), VaultError::random_unavailable());
  EXPECT_EQ(vault.data(), before);
  EXPECT_TRUE(vault.add_item(make_item("given", "C"), 3, failing));
}

TEST(Items, UpdateKeepsTheStoredCreationTime) {
  OpenVault vault = empty_vault();
  ASSERT_TRUE(vault.add_item(make_item("a", "alt"), 100));
  Item changed = make_item("a", "neu", 7);
  changed.created_at = 1;
  changed.note = "Notiz";
  ASSERT_TRUE(vault.update_item(changed, 500));
  const Item& stored = *vault.get_item("a");
  EXPECT_EQ(stored.title, "neu");
  EXPECT_EQ(stored.note, "Notiz");
  EXPECT_EQ(stored.created_at, 100);
  EXPECT_EQ(stored.updated_at, 500);
}

TEST(Items, IdsAreExactByteStrings) {
  OpenVault vault = empty_vault();
  ASSERT_TRUE(vault.add_item(make_item("Abc", "A"), 1));
  const VaultData before = vault.data();
  for (std::string_view other : {"abc", "Abc ", " Abc", "Ab", ""}) {
    EXPECT_EQ(vault.get_item(other), nullptr) << other;
    auto updated = vault.update_item(make_item(std::string(other), "x"), 2);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), VaultError::not_found());
    auto deleted = vault.delete_item(other);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message(), "Eintrag nicht gefunden");
    EXPECT_EQ(vault.data(), before);
  }
}

TEST(Items, NoOperationOnItemsTouchesTheRevision) {
  OpenVault vault = empty_vault();
  ASSERT_TRUE(vault.to_bytes());
  ASSERT_TRUE(vault.add_item(make_item("a", "A"), 1));
  ASSERT_TRUE(vault.update_item(make_item("a", "B"), 2));
  vault.merge_from({{make_item("b", "B")}, {"F"}});
  ASSERT_TRUE(vault.delete_item("a"));
  EXPECT_EQ(vault.revision(), 1u);
}

}  // namespace
}  // namespace qh::vault
