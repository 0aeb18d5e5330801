#include "app/src/lib/command_args.h"

#include "core/src/json/describe.h"
#include "core/src/json/messages.h"
#include "core/src/json/parse.h"
#include "core/src/model/item_value.h"

namespace qh::app {

namespace {

std::string type_mismatch(const json::Value& found, std::string_view expectation) {
  return json::messages::invalid_type(json::describe_found(found), expectation);
}

}  // namespace

std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command_;
  text += "`: ";
  text += reason;
  return text;
}

std::expected<const json::Value*, std::string> CommandArgs::member(std::string_view key) {
  if (std::holds_alternative<shell::RawPayload>(payload_)) {
    std::string reason = "command ";
    reason += command_;
    reason += " expected a value for key ";
    reason += key;
    reason += " but the IPC call used a bytes payload";
    return std::unexpected(invalid(key, reason));
  }
  if (!parsed_) {
    parsed_ = true;
    // The shell hands over valid JSON; text that still fails to parse has no members.
    auto parsed = json::parse_value(std::get<shell::JsonPayload>(payload_).text);
    if (parsed && parsed->kind() == json::Value::Kind::Object) arguments_ = std::move(*parsed);
  }
  const json::Value* found = arguments_ ? arguments_->find(key) : nullptr;
  if (!found) {
    std::string reason = "command ";
    reason += command_;
    reason += " missing required key ";
    reason += key;
    return std::unexpected(invalid(key, reason));
  }
  return found;
}

std::expected<std::string, std::string> CommandArgs::string(std::string_view key) {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  if (v.kind() != json::Value::Kind::String) {
    return std::unexpected(invalid(key, type_mismatch(v, "a string")));
  }
  return std::string(v.as_string());
}

std::expected<std::uint64_t, std::string> CommandArgs::unsigned_integer(std::string_view key) {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  switch (v.kind()) {
    case json::Value::Kind::UInt:
      return v.as_uint();
    case json::Value::Kind::NegInt:
      return std::unexpected(
          invalid(key, json::messages::invalid_value(json::describe_found(v), "u64")));
    default:
      return std::unexpected(invalid(key, type_mismatch(v, "u64")));
  }
}

std::expected<bool, std::string> CommandArgs::boolean(std::string_view key) {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  const json::Value& v = **found;
  if (v.kind() != json::Value::Kind::Bool) {
    return std::unexpected(invalid(key, type_mismatch(v, "a boolean")));
  }
  return v.as_bool();
}

std::expected<vault::Item, std::string> CommandArgs::item(std::string_view key) {
  auto found = member(key);
  if (!found) return std::unexpected(std::move(found.error()));
  auto item = vault::item_from_value(**found);
  if (!item) return std::unexpected(invalid(key, item.error().message()));
  return std::move(*item);
}

}  // namespace qh::app
