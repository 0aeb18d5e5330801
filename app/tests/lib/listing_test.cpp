#include "app/src/lib/listing.h"

#include <gtest/gtest.h>

namespace qh::app {
namespace {

vault::Item entry(std::string title, bool favorite = false) {
  vault::Item item;
  item.id = title;
  item.title = std::move(title);
  item.favorite = favorite;
  return item;
}

std::vector<std::string> sorted_ids(const std::vector<vault::Item>& items) {
  std::vector<ItemSummary> summaries = summarize_items(items);
  sort_summaries(summaries);
  std::vector<std::string> ids;
  for (const ItemSummary& s : summaries) ids.push_back(s.id);
  return ids;
}

TEST(Listing, SubtitleRules) {
  struct Case {
    std::optional<vault::LoginData> login;
    std::optional<vault::TotpData> totp;
    const char* subtitle;
  };
  auto login = [](std::string username, std::string email) {
    vault::LoginData data;
    data.username = std::move(username);
    data.email = std::move(email);
    return std::optional(data);
  };
  auto totp = [](std::string issuer, std::string account) {
    vault::TotpData data;
    data.issuer = std::move(issuer);
    data.account = std::move(account);
    return std::optional(data);
  };
  const Case cases[] = {
      {login("user", "mail"), std::nullopt, "user"},
      {login("", "mail"), std::nullopt, "mail"},
      {login("", ""), totp("Iss", ""), "Iss"},
      {login("", ""), totp("Iss", "Acc"), "Acc"},
      {std::nullopt, totp("Iss", "Acc"), "Acc"},
      {login("u", ""), totp("", "Acc"), "u"},
      {std::nullopt, totp("", ""), ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    vault::Item item = entry("t");
    item.login = c.login;
    item.totp = c.totp;
    EXPECT_EQ(summarize_item(item).subtitle, c.subtitle);
    EXPECT_EQ(summarize_item(item).has_totp, c.totp.has_value());
  }
}

TEST(Listing, KindNamesAreLowerCase) {
  vault::Item item = entry("t");
  for (auto [kind, name] :
       {std::pair{vault::ItemKind::Login, "login"}, std::pair{vault::ItemKind::Totp, "totp"},
        std::pair{vault::ItemKind::Note, "note"}, std::pair{vault::ItemKind::Card, "card"}}) {
    item.kind = kind;
    EXPECT_EQ(summarize_item(item).kind, name);
  }
}

TEST(Listing, EqualLowerCaseTitlesKeepVaultOrder) {
  std::vector<vault::Item> items = {entry("b"), entry("A"), entry("a")};
  items[1].id = "upper";
  items[2].id = "lower";
  EXPECT_EQ(sorted_ids(items), (std::vector<std::string>{"upper", "lower", "b"}));
  std::swap(items[1], items[2]);
  EXPECT_EQ(sorted_ids(items), (std::vector<std::string>{"lower", "upper", "b"}));
}

TEST(Listing, FullUnicodeLowerCaseAndByteOrder) {
  // "Ä" lowers to "ä" (C3 A4), which sorts after every ASCII letter byte-wise; "Ω" lowers to
  // "ω" (CF 89), after "ä". "ẞ" lowers to "ß" (C3 9F), before "ä".
  std::vector<vault::Item> items = {entry("Ωmega"), entry("Äpfel"), entry("zebra"), entry("ẞ"),
                                    entry("äb")};
  EXPECT_EQ(sorted_ids(items), (std::vector<std::string>{"zebra", "ẞ", "äb", "Äpfel", "Ωmega"}));
  EXPECT_TRUE(compare_summaries(summarize_item(entry("Äpfel")), summarize_item(entry("äq"))));
  EXPECT_FALSE(compare_summaries(summarize_item(entry("ÄB")), summarize_item(entry("äb"))));
}

TEST(Listing, FavouritesComeFirst) {
  std::vector<vault::Item> items = {entry("a"), entry("z", true), entry("m"), entry("b", true)};
  EXPECT_EQ(sorted_ids(items), (std::vector<std::string>{"b", "z", "a", "m"}));
}

// Favourites first, then by the full lower case byte by byte, equal keys in vault order: "İ"
// lowers to "i" and a combining dot above, "É" to "é" (C3 A9), "Σ" (a word of one letter, so
// no final sigma) to "σ" (CF 83).
TEST(Listing, TheSortOrdersFavouritesThenLowerCaseTitles) {
  const std::pair<const char*, bool> titles[] = {
      {"Zoo", true},     {"apple", false}, {"İstanbul", false}, {"istanbul", true},
      {"apples", false}, {"ÉCOLE", false}, {"école", true},     {"", false},
      {"Σ", false},      {"σ", true},      {"b", false},        {"B", false}};
  std::vector<vault::Item> items;
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    items.push_back(entry(titles[i].first, titles[i].second));
    items.back().id = std::to_string(i);
  }
  EXPECT_EQ(sorted_ids(items), (std::vector<std::string>{"3", "0", "6", "9", "7", "1", "4", "10",
                                                         "11", "2", "5", "8"}));
}

}  // namespace
}  // namespace qh::app
