// The owned text of parsed strings and keys: inline up to 15 bytes, out of line beyond.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/json/text.h"
#include "core/src/json/value.h"
#include "core/tests/json/support.h"

namespace qh::json {
namespace {

using testing::parsed;

// Lengths on both sides of the inline limit, bytes a signed char would misorder or a C string
// would cut, and a length that needs more than two bytes to record.
const std::string kTexts[] = {
    "",
    "a",
    std::string(14, 'x'),
    std::string("fifteen\0bytes!!", 15),
    std::string(16, 'y'),
    "M\xC3\xBCnchen, Zeile 1\nZeile 2",
    std::string(70'000, 'z') + "\xFF",
};

TEST(Text, KeepsEveryByteThroughCopyMoveAndAssignment) {
  for (const std::string& s : kTexts) {
    SCOPED_TRACE(s.size());
    const Text text(s);
    EXPECT_EQ(text.view(), s);
    EXPECT_EQ(text.size(), s.size());

    Text copy(text);
    EXPECT_EQ(copy.view(), s);
    Text moved(std::move(copy));
    EXPECT_EQ(moved.view(), s);
    EXPECT_TRUE(copy.empty());

    // Over a short and over a long text, so that either form replaces the other.
    for (const std::string& before : {std::string("short"), std::string(40, 'L')}) {
      Text assigned(before);
      assigned = text;
      EXPECT_EQ(assigned.view(), s);
      Text move_assigned(before);
      move_assigned = Text(s);
      EXPECT_EQ(move_assigned.view(), s);
    }
    Text self(s);
    Text& alias = self;
    self = alias;
    EXPECT_EQ(self.view(), s);
  }
}

TEST(Text, EmptyViewWithoutAnAddressIsTheEmptyText) {
  EXPECT_EQ(Value::string(std::string_view()), Value::string(""));
  EXPECT_TRUE(Text(std::string_view()).empty());
}

TEST(Text, OrdersByUnsignedBytes) {
  EXPECT_LT(Text("a"), Text(std::string("a\0", 2)));
  EXPECT_LT(Text("z"), Text("\xC3\xA9"));
  EXPECT_LT(Text(std::string(16, 'a')), Text(std::string(15, 'b')));
  EXPECT_EQ(Text(std::string(20, 'q')), Text(std::string(20, 'q')));
}

TEST(Text, CopiedTreeOwnsItsTextsAfterTheOriginalIsGone) {
  const std::string document =
      R"({"id":"5f0c9a4e-1b2d-4c3e-9f8a-000000000042","custom_fields":[{"name":"PIN",)"
      R"("value":"a value longer than fifteen bytes"}],"a key longer than fifteen":"x"})";
  std::optional<Value> original = parsed(document);
  const Value copy = *original;
  original.reset();
  EXPECT_EQ(copy, parsed(document));
  EXPECT_EQ(copy.find("a key longer than fifteen")->as_string(), "x");
  EXPECT_EQ(copy.find("custom_fields")->as_array()[0].find("value")->as_string(),
            "a value longer than fifteen bytes");
}

}  // namespace
}  // namespace qh::json
