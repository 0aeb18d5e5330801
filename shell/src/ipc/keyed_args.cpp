#include "shell/src/ipc/keyed_args.h"

#include <charconv>
#include <limits>

#include "core/src/json/describe.h"
#include "core/src/json/messages.h"

namespace qh::shell {

std::string described_mismatch(Mismatch mismatch, const json::Value& found,
                               std::string_view expected) {
  const std::string description = json::describe_found(found);
  return mismatch == Mismatch::kind ? json::messages::invalid_type(description, expected)
                                    : json::messages::invalid_value(description, expected);
}

std::string expected_only(Mismatch mismatch, const json::Value&, std::string_view expected) {
  std::string reason =
      mismatch == Mismatch::form ? "invalid value: expected " : "invalid type: expected ";
  reason += expected;
  return reason;
}

std::string KeyedArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command_;
  text += "`: ";
  text += reason;
  return text;
}

std::string KeyedArgs::mismatch(std::string_view key, Mismatch mismatch, const json::Value& found,
                                std::string_view expected) const {
  return invalid(key, wording_(mismatch, found, expected));
}

std::expected<const json::Value*, std::string> KeyedArgs::member(std::string_view key) const {
  const auto* payload = std::get_if<JsonPayload>(&payload_);
  if (payload != nullptr) {
    if (const json::Value* found = payload->value.find(key)) return found;
  }
  std::string reason = "command ";
  reason += command_;
  if (payload == nullptr) {
    reason += " expected a value for key ";
    reason += key;
    reason += " but the IPC call used a bytes payload";
  } else {
    reason += " missing required key ";
    reason += key;
  }
  return std::unexpected(invalid(key, reason));
}

std::expected<const json::Value*, std::string> KeyedArgs::text_member(std::string_view key) const {
  auto found = member(key);
  if (!found) return found;
  if ((*found)->kind() != json::Value::Kind::String) {
    return std::unexpected(mismatch(key, Mismatch::kind, **found, "a string"));
  }
  return found;
}

std::expected<std::string, std::string> KeyedArgs::string(std::string_view key) const {
  auto found = text_member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  return std::string((*found)->as_string());
}

std::expected<bool, std::string> KeyedArgs::boolean(std::string_view key) const {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  if (v.kind() != json::Value::Kind::Bool) {
    return std::unexpected(mismatch(key, Mismatch::kind, v, "a boolean"));
  }
  return v.as_bool();
}

std::expected<std::uint64_t, std::string> KeyedArgs::unsigned_integer(std::string_view key) const {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  switch (v.kind()) {
    case json::Value::Kind::UInt:
      return v.as_uint();
    case json::Value::Kind::NegInt:
      return std::unexpected(mismatch(key, Mismatch::range, v, "u64"));
    default:
      return std::unexpected(mismatch(key, Mismatch::kind, v, "u64"));
  }
}

std::expected<std::int32_t, std::string> KeyedArgs::int32(std::string_view key) const {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  constexpr std::string_view kExpected = "a 32-bit integer";
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  switch (v.kind()) {
    case json::Value::Kind::UInt:
      if (v.as_uint() <= std::uint64_t{kMax}) return static_cast<std::int32_t>(v.as_uint());
      return std::unexpected(mismatch(key, Mismatch::range, v, kExpected));
    case json::Value::Kind::NegInt:
      if (v.as_neg_int() >= kMin) return static_cast<std::int32_t>(v.as_neg_int());
      return std::unexpected(mismatch(key, Mismatch::range, v, kExpected));
    default:
      return std::unexpected(mismatch(key, Mismatch::kind, v, kExpected));
  }
}

std::expected<std::uint64_t, std::string> KeyedArgs::channel(std::string_view key) const {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  auto found = text_member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const std::string_view text = (*found)->as_string();
  const std::string_view digits =
      text.substr(text.starts_with(kPrefix) ? kPrefix.size() : text.size());
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(mismatch(key, Mismatch::form, **found, "a message channel"));
  }
  return id;
}

}  // namespace qh::shell
