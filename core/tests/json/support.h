#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/src/json/parse.h"
#include "core/src/json/value.h"

namespace qh::testing {

// The value of `text`, which the test expects to parse; null when it does not.
inline json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << text << ": " << value.error().display();
  return value ? *value : json::Value();
}

// What `write(out)` appends to a text that already holds something: writers append, never
// replace.
template <class Write>
std::string appended(Write&& write) {
  std::string out = "prefix:";
  write(out);
  EXPECT_EQ(out.substr(0, 7), "prefix:");
  return out.substr(7);
}

}  // namespace qh::testing
