#include "core/src/sys/wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qh::sys {
namespace {

bool all_zero(const char* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

// A short text lives in the string's inline buffer, a long one on the heap; a string that once
// held more keeps the old bytes beyond its current size.
TEST(WipeString, OverwritesTheWholeBufferInPlaceAndLeavesItEmpty) {
  struct Case {
    const char* what;
    std::string before;
    std::size_t shrink_to;
  };
  const Case cases[] = {
      {"inline", "kurz!", 5},
      {"heap", std::string(100, 'x'), 100},
      {"shrunk", std::string(100, 'y'), 3},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    text.resize(c.shrink_to);
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    ASSERT_FALSE(all_zero(buffer, std::min(capacity, c.before.size()))) << c.what;

    wipe(text);
    EXPECT_TRUE(text.empty()) << c.what;
    EXPECT_EQ(text.data(), buffer) << c.what;
    EXPECT_TRUE(all_zero(buffer, capacity)) << c.what;
  }
}

// The scope ends by falling off its end or by an exception; either way the text is wiped.
TEST(WipeOnExit, WipesTheTextOnEveryWayOutOfTheScope) {
  for (const bool throws : {false, true}) {
    std::string text(100, 's');
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    try {
      const WipeOnExit guard(text);
      EXPECT_EQ(text, std::string(100, 's')) << "wiped early";
      if (throws) throw std::runtime_error("abgebrochen");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(text.empty()) << "throws: " << throws;
    EXPECT_EQ(text.data(), buffer) << "throws: " << throws;
    EXPECT_TRUE(all_zero(buffer, capacity)) << "throws: " << throws;
  }
}

TEST(Wipe, ZeroesExactlyTheBytesGiven) {
  char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  wipe(bytes + 2, 4);
  const char expected[8] = {1, 2, 0, 0, 0, 0, 7, 8};
  EXPECT_TRUE(std::equal(bytes, bytes + 8, expected));
}

}  // namespace
}  // namespace qh::sys
