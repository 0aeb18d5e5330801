// Display texts of read errors: text input carries its position, parsed values do not.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "core/src/json/error.h"
#include "core/src/json/messages.h"

namespace qh::json {
namespace {

TEST(ErrorDisplay, PositionOnlyForTextInput) {
  EXPECT_EQ(Error::at("missing field `kind`", 3, 14).display(),
            "missing field `kind` at line 3 column 14");
  const Error plain = Error::plain("missing field `kind`");
  EXPECT_FALSE(plain.has_position());
  EXPECT_EQ(plain.display(), "missing field `kind`");
}

TEST(Messages, BuildTheRecordTexts) {
  constexpr std::array<std::string_view, 4> kKinds = {"login", "totp", "note", "card"};
  EXPECT_EQ(messages::unknown_variant("Login", kKinds),
            "unknown variant `Login`, expected one of `login`, `totp`, `note`, `card`");
  EXPECT_EQ(messages::invalid_length(11, "fewer elements in array"),
            "invalid length 11, expected fewer elements in array");
  EXPECT_EQ(messages::invalid_length(2, messages::array_expectation("Item", 10)),
            "invalid length 2, expected struct Item with 10 elements");
  EXPECT_EQ(messages::invalid_value("map", "map with a single key"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(messages::invalid_type("null", messages::record_expectation("TotpData")),
            "invalid type: null, expected struct TotpData");
  EXPECT_EQ(messages::duplicate_field("custom_fields"), "duplicate field `custom_fields`");
  EXPECT_EQ(messages::missing_field("title"), "missing field `title`");
}

}  // namespace
}  // namespace qh::json
