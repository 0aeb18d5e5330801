#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/src/json/error.h"
#include "core/src/json/messages.h"
#include "core/src/json/reader.h"

namespace qh::json {

// One declared field of a record: its JSON key and whether reading fails without it. A field
// that is not required keeps whatever the record holds before reading (its default, or absent).
struct Field {
  std::string_view key;
  bool required = false;
};

// A record description: the name that enters error texts ("Item") and the fields in
// declaration order (at most 64).
struct RecordDescription {
  std::string_view name;
  std::span<const Field> fields;

  // The field's place in declaration order, or -1 for a key that names no field.
  std::ptrdiff_t find(std::string_view key) const {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
};

namespace detail {
// The checks that close an object or array form; out of line, they are the cold paths.
std::expected<void, Error> finish_object_form(const Reader& r, const RecordDescription& record,
                                              std::uint64_t seen);
std::expected<void, Error> finish_array_form(const Reader& r, const RecordDescription& record,
                                             std::size_t count);
Error duplicate_field(const Reader& r, std::string_view key);
Error too_many_elements(Reader& r);
}  // namespace detail

// Reads one record in object form or array form. `read_field(index)` reads the value of the
// field with that place in declaration order from `r` into the record under construction and
// gives std::expected<void, Error>. Undeclared keys are skipped; a declared key met twice fails
// at the second key before its value is read; required fields are checked when the record ends.
//
//   KdfHeader h;
//   auto done = json::read_record(r, kKdfHeaderRecord, [&](std::size_t field) {
//     switch (field) {
//       case 0: return json::read_string(r, h.algo);
//       ...
//     }
//   });
template <class ReadField>
std::expected<void, Error> read_record(Reader& r, const RecordDescription& record,
                                       ReadField&& read_field) {
  auto kind = r.peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == ValueKind::Object) {
    if (auto opened = r.begin_object(); !opened) return opened;
    std::uint64_t seen = 0;
    std::string_view key;
    while (true) {
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      const std::ptrdiff_t field = record.find(key);
      if (field < 0) {
        if (auto skipped = r.skip_value(); !skipped) return skipped;
        continue;
      }
      const std::uint64_t bit = std::uint64_t{1} << field;
      if (seen & bit) return std::unexpected(detail::duplicate_field(r, key));
      seen |= bit;
      if (auto read = read_field(static_cast<std::size_t>(field)); !read) return read;
    }
    return detail::finish_object_form(r, record, seen);
  }
  if (*kind == ValueKind::Array) {
    if (auto opened = r.begin_array(); !opened) return opened;
    std::size_t count = 0;
    while (true) {
      auto more = r.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (count == record.fields.size()) return std::unexpected(detail::too_many_elements(r));
      if (auto read = read_field(count); !read) return read;
      ++count;
    }
    return detail::finish_array_form(r, record, count);
  }
  return std::unexpected(r.invalid_type(messages::record_expectation(record.name)));
}

// Reads a whole document: one value read by `read(reader)` (which gives std::expected<T, Error>),
// then only white space.
template <class Read>
auto read_document(std::string_view text, Read&& read) -> std::invoke_result_t<Read&, Reader&> {
  Reader r(text);
  auto result = read(r);
  if (!result) return result;
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return result;
}

}  // namespace qh::json
