#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string_view>

#include "core/src/json/error.h"
#include "core/src/json/record.h"

// Binds the members of a record to the fields of its description by key, so that no reader
// depends on the place a field has in the list. A reader states what a field's value is read
// from and how each member type is read from it in a policy:
//
//   struct TextFields {
//     using Source = json::Reader&;
//     static std::expected<void, json::Error> read(json::Reader& r, std::string& out);
//     ...
//   };
//
// A record's bindings, `bind<TextFields, &Login::url>("url")` and so on, then give one reader
// per field in the order of the field list (`in_field_order`), checked when it compiles.
namespace qh::json {

template <class Reads, class Record>
using FieldReader = std::expected<void, Error> (*)(typename Reads::Source, Record&);

// A field's key and the reader of the member bound to it.
template <class Reads, class Record>
struct Binding {
  std::string_view key;
  FieldReader<Reads, Record> read;
};

namespace detail {
template <class MemberPointer>
struct RecordOf;
template <class Record, class T>
struct RecordOf<T Record::*> {
  using type = Record;
};
}  // namespace detail

template <class Reads, auto member>
constexpr Binding<Reads, typename detail::RecordOf<decltype(member)>::type> bind(
    std::string_view key) {
  using Record = typename detail::RecordOf<decltype(member)>::type;
  return {key, [](typename Reads::Source source, Record& record) {
            return Reads::read(source, record.*member);
          }};
}

// The readers in the order of the record's field list, found by key. A field without a
// binding, a binding whose key names no field, or a field bound twice does not compile.
template <class Reads, class Record, std::size_t N>
consteval std::array<FieldReader<Reads, Record>, N> in_field_order(
    const Field (&fields)[N], const Binding<Reads, Record> (&bindings)[N]) {
  std::array<FieldReader<Reads, Record>, N> readers{};
  for (std::size_t i = 0; i < N; ++i) {
    for (const Binding<Reads, Record>& binding : bindings) {
      if (binding.key != fields[i].key) continue;
      if (readers[i] != nullptr) throw "a field is bound twice";
      readers[i] = binding.read;
    }
    if (readers[i] == nullptr) throw "a field has no binding";
  }
  return readers;
}

}  // namespace qh::json
