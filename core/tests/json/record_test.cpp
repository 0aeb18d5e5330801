// The record rules on a small record: object and array forms, undeclared and repeated keys,
// missing fields, wrong types, and the order in which faults are met.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/json/record.h"
#include "core/src/json/values.h"

namespace qh::json {
namespace {

struct Pair {
  std::string first;
  std::int64_t second = 0;
  std::optional<std::string> note;
  std::vector<std::string> tags = {"default"};

  bool operator==(const Pair&) const = default;
};

constexpr Field kPairFields[] = {{"first", true}, {"second", true}, {"note"}, {"tags"}};
constexpr RecordDescription kPairRecord{"Pair", kPairFields};

std::expected<Pair, Error> read_pair(Reader& r) {
  Pair pair;
  auto done = read_record(r, kPairRecord, [&](std::size_t field) {
    switch (field) {
      case 0:
        return read_string(r, pair.first);
      case 1:
        return read_i64(r, pair.second);
      case 2:
        return read_optional(r, pair.note, read_string);
      default:
        return read_list(r, pair.tags, read_string);
    }
  });
  if (!done) return std::unexpected(done.error());
  return pair;
}

std::expected<Pair, Error> read_pair_document(std::string_view text) {
  return read_document(text, read_pair);
}

struct Accepted {
  std::string text;
  Pair pair;
};

class AcceptedPair : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedPair, Reads) {
  auto read = read_pair_document(GetParam().text);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(*read, GetParam().pair);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedPair,
    ::testing::Values(
        Accepted{R"({"first":"a","second":1})", {"a", 1, std::nullopt, {"default"}}},
        Accepted{R"({"second":1,"first":"a","note":"n","tags":[]})", {"a", 1, "n", {}}},
        Accepted{R"({"first":"a","second":1,"note":null})", {"a", 1, std::nullopt, {"default"}}},
        // Undeclared keys, repeated any number of times and of any depth, are skipped.
        Accepted{R"({"x":[[[{"y":[1e999,"\u00e9"]}]]],"first":"a","x":0,"second":-2,"x":{}})",
                 {"a", -2, std::nullopt, {"default"}}},
        // Keys are compared after their escapes are decoded.
        Accepted{R"({"fir\u0073t":"a","second":1})", {"a", 1, std::nullopt, {"default"}}},
        Accepted{R"(["a",1])", {"a", 1, std::nullopt, {"default"}}},
        Accepted{R"(["a",1,null,["t","u"]])", {"a", 1, std::nullopt, {"t", "u"}}},
        Accepted{" \n{ \"first\" : \"a\" , \"second\" : 1 }\n  ",
                 {"a", 1, std::nullopt, {"default"}}}));

struct Refused {
  std::string text;
  std::string display;
};

class RefusedPair : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedPair, FailsWithTheFirstError) {
  auto read = read_pair_document(GetParam().text);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().display(), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedPair,
    ::testing::Values(
        Refused{"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
        Refused{"\"ab\"", "invalid type: string \"ab\", expected struct Pair at line 1 column 4"},
        Refused{"null", "invalid type: null, expected struct Pair at line 1 column 4"},
        Refused{"{}", "missing field `first` at line 1 column 2"},
        Refused{R"({"second":1})", "missing field `first` at line 1 column 12"},
        Refused{R"({"first":"a"})", "missing field `second` at line 1 column 13"},
        // The duplicate is met before the end of the object, where the missing field would be.
        Refused{R"({"second":1,"second":1})", "duplicate field `second` at line 1 column 20"},
        // ... and before its value is read, however malformed.
        Refused{R"({"first":"a","first" ]})", "duplicate field `first` at line 1 column 20"},
        Refused{R"({"first":"a","x":[1,}, "second":1})", "expected value at line 1 column 21"},
        Refused{R"({"first":5,"second":1})",
                "invalid type: integer `5`, expected a string at line 1 column 10"},
        Refused{R"({"first":null,"second":1})",
                "invalid type: null, expected a string at line 1 column 13"},
        Refused{R"({"first":"a","second":1,"tags":null})",
                "invalid type: null, expected a sequence at line 1 column 35"},
        Refused{R"({"first":"a","second":1,"tags":{}})",
                "invalid type: map, expected a sequence at line 1 column 32"},
        Refused{R"({"first":"a","second":1,"tags":["x",]})", "trailing comma at line 1 column 37"},
        Refused{R"({"first":"a","second":1,"tags":[[]]})",
                "invalid type: sequence, expected a string at line 1 column 33"},
        // A type error in the record comes before a syntax fault further on.
        Refused{R"({"first":1,"second":1} ]]])",
                "invalid type: integer `1`, expected a string at line 1 column 10"},
        Refused{"[]", "invalid length 0, expected struct Pair with 4 elements at line 1 column 2"},
        Refused{R"(["a"])",
                "invalid length 1, expected struct Pair with 4 elements at line 1 column 5"},
        Refused{R"(["a",1,null,[],5])", "trailing characters at line 1 column 16"},
        Refused{R"(["a",1,])", "trailing comma at line 1 column 8"},
        Refused{R"({"first":"a","second":1} {})", "trailing characters at line 1 column 26"},
        Refused{"{\"first\":\"a\",\n\"second\":1.5}",
                "invalid type: floating point `1.5`, expected i64 at line 2 column 12"}));

TEST(ReadRecord, HugeArrayOfUndeclaredDepthIsSkipped) {
  std::string text = R"({"first":"a","deep":)";
  text += std::string(100, '[') + "1" + std::string(100, ']');
  text += R"(,"second":3})";
  auto read = read_pair_document(text);
  ASSERT_TRUE(read.has_value()) << read.error().display();
  EXPECT_EQ(read->second, 3);
}

}  // namespace
}  // namespace qh::json
