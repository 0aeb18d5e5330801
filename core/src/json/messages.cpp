#include "core/src/json/messages.h"

namespace qh::json::messages {

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (auto part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (auto part : parts) text += part;
  return text;
}

}  // namespace

std::string duplicate_field(std::string_view key) {
  return joined({"duplicate field `", key, "`"});
}

std::string missing_field(std::string_view key) {
  return joined({"missing field `", key, "`"});
}

std::string invalid_length(std::size_t n, std::string_view expectation) {
  return joined({"invalid length ", std::to_string(n), ", expected ", expectation});
}

std::string invalid_type(std::string_view found, std::string_view expectation) {
  return joined({"invalid type: ", found, ", expected ", expectation});
}

std::string invalid_value(std::string_view found, std::string_view expectation) {
  return joined({"invalid value: ", found, ", expected ", expectation});
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = joined({"unknown variant `", name, "`, expected one of "});
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += '`';
    text += names[i];
    text += '`';
  }
  return text;
}

std::string record_expectation(std::string_view record_name) {
  return joined({"struct ", record_name});
}

std::string array_expectation(std::string_view record_name, std::size_t field_count) {
  return joined({"struct ", record_name, " with ", std::to_string(field_count), " elements"});
}

}  // namespace qh::json::messages
