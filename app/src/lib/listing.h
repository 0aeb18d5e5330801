#pragma once

#include <vector>

#include "app/src/lib/result_records.h"
#include "core/src/model/item.h"

namespace qh::app {

// The list row of one entry: the login's user name (or e-mail), else the one-time code's account
// (or issuer), as subtitle.
ItemSummary summarize_item(const vault::Item& item);

// Every entry, in vault order.
std::vector<ItemSummary> summarize_items(const std::vector<vault::Item>& items);

// Favourites first, then by the full Unicode lower-case form of the title, compared as UTF-8
// bytes.
bool compare_summaries(const ItemSummary& a, const ItemSummary& b);

// A stable sort by compare_summaries: equal rows keep their vault order.
void sort_summaries(std::vector<ItemSummary>& summaries);

}  // namespace qh::app
