#include "shell/src/gtk/call_traces.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace qh::shell {
namespace {

constexpr std::size_t kBuffer = 4096;

// The bytes a posted message takes in the engine's receive buffer: what it carries in front of
// its text (305 or 321 bytes, the two framings seen), the text padded to whole 8 bytes, 8 after.
std::size_t message_bytes(std::size_t front, std::size_t text) {
  return (front + text + 7) / 8 * 8 + 8;
}

// How far into the buffer messages of these text lengths reach; a message too long for the
// buffer comes in shared memory and reaches nothing.
std::size_t reach(std::size_t front, const std::vector<std::size_t>& texts) {
  std::size_t furthest = 0;
  for (const std::size_t text : texts) {
    if (const std::size_t bytes = message_bytes(front, text); bytes <= kBuffer)
      furthest = std::max(furthest, bytes);
  }
  return furthest;
}

TEST(FillerLengths, OverwriteWhateverTheCallsReachedInEitherFraming) {
  constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
  const std::size_t longest_texts[] = {0,    1,    60,   500,  2000, 3700, 3705,
                                       3706, 3760, 3767, 3783, 3784, 5000, kUnknown};
  for (const std::size_t longest : longest_texts) {
    const std::vector<std::size_t> fillers = filler_lengths(longest);
    for (const std::size_t call_front : {305u, 321u}) {
      // Every call at most this long may have come; the longest that fits reaches furthest.
      std::size_t reached = 0;
      for (std::size_t text = 0; text <= std::min<std::size_t>(longest, kBuffer); ++text) {
        if (message_bytes(call_front, text) <= kBuffer)
          reached = std::max(reached, message_bytes(call_front, text));
      }
      for (const std::size_t filler_front : {305u, 321u}) {
        EXPECT_GE(reach(filler_front, fillers), reached)
            << "calls of up to " << longest << " bytes framed with " << call_front
            << ", fillers framed with " << filler_front;
      }
    }
    // Last a short one, copied through the same registers as a short call.
    EXPECT_LE(message_bytes(321, fillers.back()), 512u) << longest;
  }
}

TEST(FillerLengths, ShortCallsCostTwoShortMessages) {
  for (const std::size_t longest : {0u, 70u, 300u}) {
    const std::vector<std::size_t> fillers = filler_lengths(longest);
    EXPECT_EQ(fillers.size(), 2u) << longest;
    EXPECT_LE(*std::max_element(fillers.begin(), fillers.end()), longest + 100) << longest;
  }
}

// The bytes the engine's message takes for the text: one a letter while each is Latin-1, else
// two a UTF-16 unit.
std::size_t engine_bytes(const std::string& utf8) {
  glong units = 0;
  gunichar2* utf16 = g_utf8_to_utf16(utf8.c_str(), -1, nullptr, &units, nullptr);
  const bool latin1 = std::all_of(utf16, utf16 + units, [](gunichar2 unit) { return unit < 256; });
  g_free(utf16);
  return latin1 ? static_cast<std::size_t>(units) : 2 * static_cast<std::size_t>(units);
}

TEST(CarriedBytes, NeverLessThanTheEngineCarries) {
  const std::string texts[] = {
      "",         "{\"cmd\":\"lock_vault\"}",  "Schlüssel", "ä", "€", "a€", "😀", "😀a",
      "ÿ\u0100x", std::string(1000, 'x') + "€"};
  for (const std::string& text : texts) {
    EXPECT_GE(carried_bytes(text), engine_bytes(text)) << text;
  }
  // A text in ASCII, which nearly every call is, is taken at its own length.
  const std::string_view call = "{\"cmd\":\"lock_vault\"}";
  EXPECT_EQ(carried_bytes(call), call.size());
}

}  // namespace
}  // namespace qh::shell
