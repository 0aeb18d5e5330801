#include "app/src/lib/listing.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>
#include <string_view>

#include "core/src/model/item_json.h"
#include "core/src/text/ascii_case.h"

namespace qh::app {

namespace {

std::string subtitle_of(const vault::Item& item) {
  if (item.login) {
    const std::string& taken =
        item.login->username.empty() ? item.login->email : item.login->username;
    if (!taken.empty()) return taken;
  }
  if (item.totp) return item.totp->account.empty() ? item.totp->issuer : item.totp->account;
  return {};
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The full (not simple) lower-case mapping of the root locale, so that for example U+0130
// becomes two code points. ASCII text maps letter by letter, without a trip through UTF-16.
std::string lower_title(std::string_view title) {
  if (is_ascii(title)) return text::ascii_lower(title);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Byte-wise unsigned comparison, a prefix before the longer text.
bool bytes_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

ItemSummary summarize_item(const vault::Item& item) {
  return ItemSummary{
      .id = item.id,
      .kind = std::string(vault::item_kind_name(item.kind)),
      .title = item.title,
      .subtitle = subtitle_of(item),
      .favorite = item.favorite,
      .has_totp = item.totp.has_value(),
  };
}

std::vector<ItemSummary> summarize_items(const std::vector<vault::Item>& items) {
  std::vector<ItemSummary> out;
  out.reserve(items.size());
  for (const vault::Item& item : items) out.push_back(summarize_item(item));
  return out;
}

bool compare_summaries(const ItemSummary& a, const ItemSummary& b) {
  if (a.favorite != b.favorite) return a.favorite;
  return bytes_less(lower_title(a.title), lower_title(b.title));
}

void sort_summaries(std::vector<ItemSummary>& summaries) {
  if (summaries.size() < 2) return;
  // The same order as a stable sort with compare_summaries, but each title is lowered once
  // instead of twice per comparison: the list is re-sorted after every change.
  std::vector<std::string> keys;
  keys.reserve(summaries.size());
  for (const ItemSummary& s : summaries) keys.push_back(lower_title(s.title));
  std::vector<std::size_t> order(summaries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (summaries[x].favorite != summaries[y].favorite) return summaries[x].favorite;
    return bytes_less(keys[x], keys[y]);
  });
  std::vector<ItemSummary> sorted;
  sorted.reserve(summaries.size());
  for (std::size_t i : order) sorted.push_back(std::move(summaries[i]));
  summaries = std::move(sorted);
}

}  // namespace qh::app
