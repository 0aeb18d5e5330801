#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/src/json/error.h"

namespace qh::json {

// What kind of value starts next, judged from its first byte.
enum class ValueKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A number literal, sorted into exactly one of three kinds: an unsigned 64-bit integer, a
// negative signed 64-bit integer, or a floating-point value (a literal with a fraction or an
// exponent, the literal -0, and integers outside both integer ranges).
struct Number {
  enum class Kind : std::uint8_t { UInt, NegInt, Float };
  Kind kind = Kind::UInt;
  std::uint64_t uint_value = 0;  // Kind::UInt
  std::int64_t neg_value = 0;    // Kind::NegInt, always below 0
  double float_value = 0;        // Kind::Float
};

// A pull reader over UTF-8 JSON text. The caller asks for the next value and reads it with the
// method of its kind; nothing is built that the caller does not ask for. White space is space,
// tab, line feed and carriage return. Arrays and objects nest at most kMaxDepth levels.
//
// Every error carries the line (from 1) and the 1-based byte column of the last byte examined.
// After an error the reader is spent: the caller passes the error on.
class Reader {
 public:
  static constexpr std::size_t kMaxDepth = 128;

  explicit Reader(std::string_view text);
  // Wipes the buffers of decoded text: they hold whatever the document held (vault entries,
  // passwords), and keep the longest of it beyond their current contents.
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Skips white space (and the ':' after a key) and names the kind of the next value without
  // consuming it: "expected value" for a byte that starts none, "EOF while parsing a value" at
  // the end of the text.
  std::expected<ValueKind, Error> peek_value();

  // Each reads one whole value of its kind (the peek is optional; a value of another kind is a
  // syntax error of the missing literal).
  std::expected<void, Error> null();
  std::expected<bool, Error> boolean();
  std::expected<Number, Error> number();
  // The decoded text of a string. The view stays valid until the next call on this reader.
  std::expected<std::string_view, Error> string();

  // Arrays: begin_array consumes '['. next_element gives true when an element follows (the
  // comma before it consumed), or consumes the closing ']' and gives false.
  std::expected<void, Error> begin_array();
  std::expected<bool, Error> next_element();

  // Objects: begin_object consumes '{'. next_key reads the next key into `key` (the comma
  // before it consumed) and gives true, or consumes the closing '}' and gives false. The view
  // stays valid until the member's value has been read. The ':' after the key is consumed by
  // whatever reads the member's value next, so a caller can refuse a key before its value.
  std::expected<void, Error> begin_object();
  std::expected<bool, Error> next_key(std::string_view& key);

  // Reads past one well-formed value of any kind and depth.
  std::expected<void, Error> skip_value();

  // After the document's value: only white space may follow, else "trailing characters".
  std::expected<void, Error> finish();

  // An error with `message` at the position where reading stands.
  Error error(std::string message) const;
  // An error with `message` at the next byte after white space (the one that does not fit).
  Error error_at_next(std::string_view message);
  // Reads the next value just far enough to describe it (a scalar whole, an array or object
  // only its opening byte) and gives "invalid type: {found}, expected {expectation}". A syntax
  // fault met on the way is given instead.
  Error invalid_type(std::string_view expectation);

  // Bytes consumed so far.
  std::size_t offset() const { return static_cast<std::size_t>(pos_ - begin_); }

 private:
  std::expected<void, Error> before_value();
  void skip_white_space();
  Error error_at(std::string_view message, const char* stop) const;
  std::expected<void, Error> literal(std::string_view word, std::string_view message);
  std::expected<const char*, Error> scan_number(bool& integral) const;
  std::expected<Number, Error> convert_number(const char* literal_end, bool integral);
  std::expected<std::string_view, Error> string_body(std::string& scratch);
  std::expected<void, Error> escape(std::string& out);
  std::expected<void, Error> enter(char opening);

  const char* begin_;
  const char* pos_;
  const char* end_;
  std::size_t depth_ = 0;
  bool colon_pending_ = false;
  std::bitset<kMaxDepth + 1> first_;  // per depth: no element or member read yet
  std::string scratch_;               // decoded strings with escapes
  std::string key_scratch_;           // decoded keys with escapes
};

}  // namespace qh::json
