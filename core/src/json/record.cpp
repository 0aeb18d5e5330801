#include "core/src/json/record.h"

namespace qh::json::detail {

std::expected<void, Error> finish_object_form(const Reader& r, const RecordDescription& record,
                                              std::uint64_t seen) {
  for (std::size_t i = 0; i < record.fields.size(); ++i) {
    if (record.fields[i].required && !(seen & (std::uint64_t{1} << i))) {
      return std::unexpected(r.error(messages::missing_field(record.fields[i].key)));
    }
  }
  return {};
}

std::expected<void, Error> finish_array_form(const Reader& r, const RecordDescription& record,
                                             std::size_t count) {
  // The required fields come first, so the field where the array ended decides.
  if (count < record.fields.size() && record.fields[count].required) {
    return std::unexpected(r.error(messages::invalid_length(
        count, messages::array_expectation(record.name, record.fields.size()))));
  }
  return {};
}

Error duplicate_field(const Reader& r, std::string_view key) {
  return r.error(messages::duplicate_field(key));
}

Error too_many_elements(Reader& r) {
  return r.error_at_next(messages::kTrailingCharacters);
}

}  // namespace qh::json::detail
