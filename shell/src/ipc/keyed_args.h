#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/json/value.h"
#include "shell/src/ipc/call.h"

namespace qh::shell {

// Why a member could not be taken as its argument.
enum class Mismatch {
  kind,   // a JSON value of another kind: a number for a string
  range,  // a number outside the argument's range
  form,   // a string that is not of the argument's form
};

// How a reader words the reason after "invalid args `{key}` for command `{command}`: ".
// `expected` names what the argument takes: "a string", "u64", "a message channel".
using MismatchWording = std::string (*)(Mismatch mismatch, const json::Value& found,
                                        std::string_view expected);

// The application's commands: the JSON reader's own description, naming the value found
// ("invalid type: integer `5`, expected a string", "invalid value: integer `-1`, expected u64").
std::string described_mismatch(Mismatch mismatch, const json::Value& found,
                               std::string_view expected);

// The shell's plugin commands: only what was expected ("invalid type: expected a string"); a
// number out of range is of the wrong type, a string of the wrong form an invalid value.
std::string expected_only(Mismatch mismatch, const json::Value& found, std::string_view expected);

// Takes the keyed arguments of one call out of its payload: the member of that key of the
// payload object, converted to the argument's kind. Each getter gives the argument or the full
// rejection text "invalid args `{key}` for command `{command}`: {reason}"; the reason for a
// member of the wrong kind or value is worded by `wording`.
class KeyedArgs {
 public:
  KeyedArgs(std::string_view command, const Payload& payload, MismatchWording wording)
      : command_(command), payload_(payload), wording_(wording) {}

  // The member under `key`, or the rejection for a raw byte payload or a missing member (also
  // when the payload is not an object).
  std::expected<const json::Value*, std::string> member(std::string_view key) const;
  // The full rejection text for the argument under `key`.
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::expected<std::string, std::string> string(std::string_view key) const;
  std::expected<bool, std::string> boolean(std::string_view key) const;
  // 0 to 2^64 - 1; negative and fractional numbers are refused.
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key) const;
  std::expected<std::int32_t, std::string> int32(std::string_view key) const;
  // A message channel of the page, passed as the string "__CHANNEL__:<id>".
  std::expected<std::uint64_t, std::string> channel(std::string_view key) const;

 private:
  // The member under `key` when it is a JSON string.
  std::expected<const json::Value*, std::string> text_member(std::string_view key) const;
  std::string mismatch(std::string_view key, Mismatch mismatch, const json::Value& found,
                       std::string_view expected) const;

  std::string_view command_;
  const Payload& payload_;
  MismatchWording wording_;
};

// The arguments of a shell plugin's `command` (its name after "plugin:<plugin>|").
inline KeyedArgs plugin_args(const Call& call, std::string_view command) {
  return KeyedArgs(command, call.payload, expected_only);
}

}  // namespace qh::shell
