// The one keyed argument reader, in both of its wordings: the application's commands name the
// value found, the shell's plugin commands only what they expected.
#include "shell/src/ipc/keyed_args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

namespace qh::shell {
namespace {

enum class Getter { string, boolean, unsigned_integer, int32, channel };

// The rejection text of `getter` for the argument "k" of the command "c", or "" when it takes it.
std::string rejection(Getter getter, const Payload& payload, MismatchWording wording) {
  const KeyedArgs args("c", payload, wording);
  const auto error = [](const auto& taken) { return taken ? std::string() : taken.error(); };
  switch (getter) {
    case Getter::string:
      return error(args.string("k"));
    case Getter::boolean:
      return error(args.boolean("k"));
    case Getter::unsigned_integer:
      return error(args.unsigned_integer("k"));
    case Getter::int32:
      return error(args.int32("k"));
    case Getter::channel:
      return error(args.channel("k"));
  }
  return "no such getter";
}

TEST(KeyedArgs, EachWordingKeepsItsOwnTexts) {
  struct Case {
    Getter getter;
    const char* payload;
    const char* command_reason;
    const char* plugin_reason;
  };
  const Case cases[] = {
      {Getter::string, R"({"k":5})", "invalid type: integer `5`, expected a string",
       "invalid type: expected a string"},
      {Getter::string, R"({"k":null})", "invalid type: null, expected a string",
       "invalid type: expected a string"},
      {Getter::boolean, R"({"k":"yes"})", "invalid type: string \"yes\", expected a boolean",
       "invalid type: expected a boolean"},
      {Getter::unsigned_integer, R"({"k":-1})", "invalid value: integer `-1`, expected u64",
       "invalid type: expected u64"},
      {Getter::unsigned_integer, R"({"k":20.5})",
       "invalid type: floating point `20.5`, expected u64", "invalid type: expected u64"},
      {Getter::unsigned_integer, R"({"k":"20"})", "invalid type: string \"20\", expected u64",
       "invalid type: expected u64"},
      {Getter::int32, R"({"k":2147483648})",
       "invalid value: integer `2147483648`, expected a 32-bit integer",
       "invalid type: expected a 32-bit integer"},
      {Getter::int32, R"({"k":-2147483649})",
       "invalid value: integer `-2147483649`, expected a 32-bit integer",
       "invalid type: expected a 32-bit integer"},
      {Getter::int32, R"({"k":1.0})",
       "invalid type: floating point `1.0`, expected a 32-bit integer",
       "invalid type: expected a 32-bit integer"},
      {Getter::channel, R"({"k":"__CHANNEL__:x"})",
       "invalid value: string \"__CHANNEL__:x\", expected a message channel",
       "invalid value: expected a message channel"},
      {Getter::channel, R"({"k":"7"})", "invalid value: string \"7\", expected a message channel",
       "invalid value: expected a message channel"},
      {Getter::channel, R"({"k":"__CHANNEL__:"})",
       "invalid value: string \"__CHANNEL__:\", expected a message channel",
       "invalid value: expected a message channel"},
      {Getter::channel, R"({"k":7})", "invalid type: integer `7`, expected a string",
       "invalid type: expected a string"},
      // What is not there reads the same in both wordings.
      {Getter::string, R"({"K":"x"})", "command c missing required key k",
       "command c missing required key k"},
      {Getter::int32, R"([1])", "command c missing required key k",
       "command c missing required key k"},
      {Getter::channel, R"("k")", "command c missing required key k",
       "command c missing required key k"},
  };
  for (const auto& c : cases) {
    const Payload payload = payload_from_text(c.payload);
    const std::string prefix = "invalid args `k` for command `c`: ";
    EXPECT_EQ(rejection(c.getter, payload, described_mismatch), prefix + c.command_reason)
        << c.payload;
    EXPECT_EQ(rejection(c.getter, payload, expected_only), prefix + c.plugin_reason) << c.payload;
  }
}

TEST(KeyedArgs, ABytesPayloadHasNoKeys) {
  const Payload raw = RawPayload{{'{', '}'}};
  for (const Getter getter : {Getter::string, Getter::boolean, Getter::unsigned_integer,
                              Getter::int32, Getter::channel}) {
    for (const MismatchWording wording : {described_mismatch, expected_only}) {
      EXPECT_EQ(rejection(getter, raw, wording),
                "invalid args `k` for command `c`: command c expected a value for key k but the "
                "IPC call used a bytes payload");
    }
  }
}

TEST(KeyedArgs, TakesWhatFitsAtTheEdgesOfEachRange) {
  const auto args_of = [](const char* text) { return payload_from_text(text); };
  const Payload strings = args_of(R"({"k":"","c":"__CHANNEL__:18446744073709551615"})");
  EXPECT_EQ(KeyedArgs("c", strings, expected_only).string("k"), "");
  EXPECT_EQ(KeyedArgs("c", strings, expected_only).channel("c"), UINT64_MAX);
  const Payload numbers =
      args_of(R"({"min":-2147483648,"max":2147483647,"u":18446744073709551615})");
  EXPECT_EQ(KeyedArgs("c", numbers, expected_only).int32("min"), INT32_MIN);
  EXPECT_EQ(KeyedArgs("c", numbers, expected_only).int32("max"), INT32_MAX);
  EXPECT_EQ(KeyedArgs("c", numbers, described_mismatch).unsigned_integer("u"), UINT64_MAX);
  EXPECT_EQ(KeyedArgs("c", args_of(R"({"k":false})"), described_mismatch).boolean("k"), false);
}

TEST(Payload, FromTheTextOfABody) {
  EXPECT_EQ(std::get<JsonPayload>(payload_from_text("")).value, json::Value::object({}));
  EXPECT_EQ(std::get<JsonPayload>(payload_from_text(" [1] ")).value,
            json::Value::array({json::Value::uint(1)}));
  EXPECT_EQ(std::get<JsonPayload>(payload_from_text("null")).value, json::Value::null());
  for (const char* text : {"{", "{} {}", "'x'", " "}) {
    const Payload payload = payload_from_text(text);
    ASSERT_TRUE(std::holds_alternative<RawPayload>(payload)) << text;
    EXPECT_EQ(std::string(std::get<RawPayload>(payload).bytes.begin(),
                          std::get<RawPayload>(payload).bytes.end()),
              text);
  }
}

}  // namespace
}  // namespace qh::shell
