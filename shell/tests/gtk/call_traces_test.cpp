#include "shell/src/gtk/call_traces.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace qh::shell {
namespace {

// The bytes a posted message takes in the engine's receive buffer: what it carries in front of
// its text, the text padded to whole 8 bytes, 8 after.
std::size_t message_bytes(std::size_t front, std::size_t text) {
  return (front + text + 7) / 8 * 8 + 8;
}

// How far into a buffer of `buffer` bytes messages of these text lengths reach; a message too
// long for the buffer comes in shared memory and reaches nothing.
std::size_t reach(std::size_t buffer, std::size_t front, const std::vector<std::size_t>& texts) {
  std::size_t furthest = 0;
  for (const std::size_t text : texts) {
    if (const std::size_t bytes = message_bytes(front, text); bytes <= buffer)
      furthest = std::max(furthest, bytes);
  }
  return furthest;
}

struct Release {
  unsigned minor;
  std::size_t buffer;
  std::size_t fronts[2];  // the least and the most bytes in front of a text, as measured
};
// The engine releases measured, and one that was not.
constexpr Release kMeasured[] = {{50, 4096, {305, 321}}, {54, 4104, {361, 393}}};
constexpr unsigned kUnmeasuredMinor = 56;

// Whether the fillers for calls of at most `longest` bytes overwrite whatever such calls left in
// `release`'s buffer, in every combination of the calls' and the fillers' framing.
void expect_covered(const Release& release, const std::vector<std::size_t>& fillers,
                    std::size_t longest, unsigned fillers_for) {
  for (const std::size_t call_front : release.fronts) {
    // Every call at most this long may have come; the longest that fits reaches furthest.
    std::size_t reached = 0;
    for (std::size_t text = 0; text <= std::min(longest, release.buffer); ++text) {
      if (message_bytes(call_front, text) <= release.buffer)
        reached = std::max(reached, message_bytes(call_front, text));
    }
    for (const std::size_t filler_front : release.fronts) {
      EXPECT_GE(reach(release.buffer, filler_front, fillers), reached)
          << "release 2." << release.minor << " with fillers for 2." << fillers_for
          << ": calls of up to " << longest << " bytes framed with " << call_front
          << ", fillers framed with " << filler_front;
    }
  }
}

TEST(FillerLengths, OverwriteWhateverTheCallsReachedInEveryFramingOfTheRelease) {
  constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
  const std::size_t longest_texts[] = {0,    1,    60,   500,  2000, 3650, 3700, 3705,    3706,
                                       3719, 3720, 3760, 3767, 3783, 3784, 5000, kUnknown};
  for (const std::size_t longest : longest_texts) {
    for (const Release& release : kMeasured) {
      // Its own framing, and the span a release not measured gets, which must serve it too.
      for (const unsigned minor : {release.minor, kUnmeasuredMinor}) {
        const std::vector<std::size_t> fillers =
            filler_lengths(longest, receive_framing_for(2, minor));
        expect_covered(release, fillers, longest, minor);
        // Last a short one, copied through the same registers as a short call.
        EXPECT_LE(message_bytes(release.fronts[1], fillers.back()), 512u) << longest;
      }
    }
  }
}

TEST(FillerLengths, ShortCallsCostTwoShortMessages) {
  for (const Release& release : kMeasured) {
    for (const std::size_t longest : {0u, 70u, 300u}) {
      const std::vector<std::size_t> fillers =
          filler_lengths(longest, receive_framing_for(2, release.minor));
      EXPECT_EQ(fillers.size(), 2u) << longest;
      EXPECT_LE(*std::max_element(fillers.begin(), fillers.end()), longest + 100) << longest;
    }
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
