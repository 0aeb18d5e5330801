#include "core/src/text/ascii_case.h"

#include <gtest/gtest.h>

namespace qh::text {
namespace {

// The letters' neighbours in ASCII ("@[`{") and the bytes above it (a locale's upper half,
// UTF-8 sequences) stay as they are.
TEST(AsciiCase, OnlyTheTwentySixLettersChange) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", "CONTENT-LENGTH"},
      {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
      {"SHA256", "sha256", "SHA256"},
      {"\xC4\xE4 \xC3\x84", "\xC4\xE4 \xC3\x84", "\xC4\xE4 \xC3\x84"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_lower(c.text), c.lower) << c.text;
    EXPECT_EQ(ascii_upper(c.text), c.upper) << c.text;
  }
}

}  // namespace
}  // namespace qh::text
