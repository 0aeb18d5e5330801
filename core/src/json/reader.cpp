#include "core/src/json/reader.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "core/src/json/describe.h"
#include "core/src/json/messages.h"
#include "core/src/sys/wipe.h"
#include "core/src/text/utf8.h"

namespace qh::json {

namespace m = messages;

namespace {

constexpr bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Bytes that end a plain run inside a string: the closing quote, an escape, a control
// character, or the first byte of a multi-byte UTF-8 sequence (checked on its own).
constexpr std::array<bool, 256> kStringSpecial = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return table;
}();

// The length of the well-formed UTF-8 sequence at `p` (whose first byte is 0x80 or above), 0
// when it is malformed, or -1 when the text ends inside it.
int utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  const text::Utf8Lead lead = text::utf8_lead(p[0]);
  if (lead.length == 0) return 0;
  for (int i = 1; i < lead.length; ++i) {
    if (p + i >= end) return -1;
    const unsigned char lo = i == 1 ? lead.second_low : 0x80;
    const unsigned char hi = i == 1 ? lead.second_high : 0xBF;
    if (p[i] < lo || p[i] > hi) return 0;
  }
  return lead.length;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a literal that does not fit a double is too large (rather than too small): the
// decimal exponent of its first significant digit is above zero.
bool literal_overflows(std::string_view literal) {
  std::size_t i = literal[0] == '-' ? 1 : 0;
  long long magnitude = 0;
  bool significant = false;
  long long integer_digits = 0;
  for (; i < literal.size() && is_digit(literal[i]); ++i) {
    if (literal[i] != '0') significant = true;
    if (significant) ++integer_digits;
  }
  if (significant) {
    magnitude = integer_digits - 1;
  } else if (i < literal.size() && literal[i] == '.') {
    long long zeros = 0;
    for (++i; i < literal.size() && literal[i] == '0'; ++i) ++zeros;
    magnitude = -(zeros + 1);
  }
  while (i < literal.size() && literal[i] != 'e' && literal[i] != 'E') ++i;
  if (i < literal.size()) {
    ++i;
    bool negative = false;
    if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
    long long exponent = 0;
    for (; i < literal.size(); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

}  // namespace

Reader::Reader(std::string_view text)
    : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()) {}

Reader::~Reader() {
  sys::wipe(scratch_);
  sys::wipe(key_scratch_);
}

void Reader::skip_white_space() {
  while (pos_ != end_ && is_white_space(*pos_)) ++pos_;
}

// The position is that of the last byte examined, `stop` - 1: its line, and its 1-based column
// within that line (a line feed belongs to the line it ends). Nothing examined is column 0.
Error Reader::error_at(std::string_view message, const char* stop) const {
  if (stop == begin_) return Error::at(std::string(message), 1, 0);
  const char* last = stop - 1;
  std::uint32_t line = 1;
  const char* line_start = begin_;
  for (const char* p = begin_; p < last; ++p) {
    if (*p == '\n') {
      ++line;
      line_start = p + 1;
    }
  }
  return Error::at(std::string(message), line, static_cast<std::uint32_t>(last - line_start + 1));
}

Error Reader::error(std::string message) const {
  return error_at(message, pos_);
}

Error Reader::error_at_next(std::string_view message) {
  skip_white_space();
  return error_at(message, pos_ == end_ ? end_ : pos_ + 1);
}

std::expected<void, Error> Reader::before_value() {
  skip_white_space();
  if (colon_pending_) {
    if (pos_ == end_) return std::unexpected(error_at(m::kEofObject, end_));
    if (*pos_ != ':') return std::unexpected(error_at(m::kExpectedColon, pos_ + 1));
    ++pos_;
    colon_pending_ = false;
    skip_white_space();
  }
  return {};
}

std::expected<ValueKind, Error> Reader::peek_value() {
  if (auto ready = before_value(); !ready) return std::unexpected(std::move(ready.error()));
  if (pos_ == end_) return std::unexpected(error_at(m::kEofValue, end_));
  switch (*pos_) {
    case 'n':
      return ValueKind::Null;
    case 't':
    case 'f':
      return ValueKind::Bool;
    case '"':
      return ValueKind::String;
    case '[':
      return ValueKind::Array;
    case '{':
      return ValueKind::Object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return ValueKind::Number;
    default:
      return std::unexpected(error_at(m::kExpectedValue, pos_ + 1));
  }
}

std::expected<void, Error> Reader::literal(std::string_view word, std::string_view message) {
  for (char expected : word) {
    if (pos_ == end_) return std::unexpected(error_at(m::kEofValue, end_));
    if (*pos_ != expected) return std::unexpected(error_at(message, pos_ + 1));
    ++pos_;
  }
  return {};
}

std::expected<void, Error> Reader::null() {
  if (auto ready = before_value(); !ready) return ready;
  return literal("null", m::kExpectedNull);
}

std::expected<bool, Error> Reader::boolean() {
  if (auto ready = before_value(); !ready) return std::unexpected(std::move(ready.error()));
  if (pos_ != end_ && *pos_ == 'f') {
    if (auto word = literal("false", m::kExpectedFalse); !word) {
      return std::unexpected(std::move(word.error()));
    }
    return false;
  }
  if (auto word = literal("true", m::kExpectedTrue); !word) {
    return std::unexpected(std::move(word.error()));
  }
  return true;
}

// Checks the number grammar from pos_: an optional minus, 0 or a non-zero digit followed by
// digits, an optional fraction, an optional exponent. Gives the end of the literal.
std::expected<const char*, Error> Reader::scan_number(bool& integral) const {
  const char* p = pos_;
  // A literal cut off by the end of the text is an end-of-input fault, not a bad number.
  auto fault = [&](const char* at) {
    if (at == end_) return std::unexpected(error_at(m::kEofValue, end_));
    return std::unexpected(error_at(m::kInvalidNumber, at + 1));
  };
  if (p != end_ && *p == '-') ++p;
  if (p == end_) return fault(p);
  if (*p == '0') {
    ++p;
  } else if (*p >= '1' && *p <= '9') {
    while (p != end_ && is_digit(*p)) ++p;
  } else {
    return fault(p);
  }
  integral = true;
  if (p != end_ && *p == '.') {
    integral = false;
    ++p;
    if (p == end_ || !is_digit(*p)) return fault(p);
    while (p != end_ && is_digit(*p)) ++p;
  }
  if (p != end_ && (*p == 'e' || *p == 'E')) {
    integral = false;
    ++p;
    if (p != end_ && (*p == '+' || *p == '-')) ++p;
    if (p == end_ || !is_digit(*p)) return fault(p);
    while (p != end_ && is_digit(*p)) ++p;
  }
  return p;
}

std::expected<Number, Error> Reader::convert_number(const char* literal_end, bool integral) {
  const char* start = pos_;
  Number n;
  if (integral) {
    const bool negative = *start == '-';
    std::uint64_t magnitude = 0;
    bool fits = true;
    for (const char* p = start + (negative ? 1 : 0); p != literal_end; ++p) {
      const auto digit = static_cast<std::uint64_t>(*p - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;
    if (fits && !negative) {
      n.kind = Number::Kind::UInt;
      n.uint_value = magnitude;
      pos_ = literal_end;
      return n;
    }
    if (fits && negative && magnitude != 0 && magnitude <= kNegativeLimit) {
      n.kind = Number::Kind::NegInt;
      n.neg_value = magnitude == kNegativeLimit ? std::numeric_limits<std::int64_t>::min()
                                                : -static_cast<std::int64_t>(magnitude);
      pos_ = literal_end;
      return n;
    }
    // -0 and integers beyond both ranges are floating-point values.
  }
  n.kind = Number::Kind::Float;
  auto [end, ec] = std::from_chars(start, literal_end, n.float_value);
  if (ec == std::errc::result_out_of_range) {
    const std::string_view literal(start, static_cast<std::size_t>(literal_end - start));
    if (literal_overflows(literal)) {
      return std::unexpected(error_at(m::kNumberOutOfRange, literal_end));
    }
    n.float_value = *start == '-' ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != literal_end) {
    return std::unexpected(error_at(m::kInvalidNumber, literal_end));
  }
  pos_ = literal_end;
  return n;
}

std::expected<Number, Error> Reader::number() {
  if (auto ready = before_value(); !ready) return std::unexpected(std::move(ready.error()));
  bool integral = false;
  auto literal_end = scan_number(integral);
  if (!literal_end) return std::unexpected(std::move(literal_end.error()));
  return convert_number(*literal_end, integral);
}

std::expected<std::string_view, Error> Reader::string() {
  if (auto ready = before_value(); !ready) return std::unexpected(std::move(ready.error()));
  if (pos_ == end_) return std::unexpected(error_at(m::kEofValue, end_));
  if (*pos_ != '"') return std::unexpected(error_at(m::kExpectedValue, pos_ + 1));
  ++pos_;
  return string_body(scratch_);
}

// Reads from just after the opening quote to just after the closing one, in one pass. A string
// without escapes is returned as a view into the text; otherwise it is decoded into `scratch`.
std::expected<std::string_view, Error> Reader::string_body(std::string& scratch) {
  const char* run = pos_;  // start of the bytes not yet copied to scratch
  const char* p = pos_;
  bool decoded = false;
  while (true) {
    while (p != end_ && !kStringSpecial[static_cast<unsigned char>(*p)]) ++p;
    if (p == end_) return std::unexpected(error_at(m::kEofString, end_));
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      pos_ = p + 1;
      if (!decoded) return std::string_view(run, static_cast<std::size_t>(p - run));
      scratch.append(run, p);
      return std::string_view(scratch);
    }
    if (c == '\\') {
      if (!decoded) {
        scratch.clear();
        decoded = true;
      }
      scratch.append(run, p);
      pos_ = p + 1;
      if (auto escaped = escape(scratch); !escaped) return std::unexpected(escaped.error());
      p = run = pos_;
      continue;
    }
    if (c < 0x20) return std::unexpected(error_at(m::kControlCharacter, p + 1));
    const int length = utf8_sequence_length(reinterpret_cast<const unsigned char*>(p),
                                            reinterpret_cast<const unsigned char*>(end_));
    if (length < 0) return std::unexpected(error_at(m::kEofString, end_));
    if (length == 0) return std::unexpected(error_at(m::kInvalidUtf8, p + 1));
    p += length;
  }
}

// Decodes one escape; pos_ stands just after its backslash.
std::expected<void, Error> Reader::escape(std::string& out) {
  if (pos_ == end_) return std::unexpected(error_at(m::kEofString, end_));
  switch (*pos_++) {
    case '"':
      out += '"';
      return {};
    case '\\':
      out += '\\';
      return {};
    case '/':
      out += '/';
      return {};
    case 'b':
      out += '\b';
      return {};
    case 'f':
      out += '\f';
      return {};
    case 'n':
      out += '\n';
      return {};
    case 'r':
      out += '\r';
      return {};
    case 't':
      out += '\t';
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(error_at(m::kInvalidEscape, pos_));
  }
  auto hex4 = [this]() -> std::expected<std::uint32_t, Error> {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ == end_) return std::unexpected(error_at(m::kEofString, end_));
      const int digit = hex_digit(*pos_);
      if (digit < 0) return std::unexpected(error_at(m::kInvalidEscape, pos_ + 1));
      value = value * 16 + static_cast<std::uint32_t>(digit);
      ++pos_;
    }
    return value;
  };
  auto unit = hex4();
  if (!unit) return std::unexpected(std::move(unit.error()));
  std::uint32_t cp = *unit;
  if (cp >= 0xDC00 && cp <= 0xDFFF) return std::unexpected(error_at(m::kInvalidCodePoint, pos_));
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A leading surrogate must be followed at once by the escape of a trailing one; a text
    // that ends before that escape is cut off.
    if (end_ - pos_ < 2 && (pos_ == end_ || pos_[0] == '\\')) {
      return std::unexpected(error_at(m::kEofString, end_));
    }
    if (end_ - pos_ < 2 || pos_[0] != '\\' || pos_[1] != 'u') {
      return std::unexpected(error_at(m::kLoneLeadingSurrogate, pos_));
    }
    pos_ += 2;
    auto trailing = hex4();
    if (!trailing) return std::unexpected(std::move(trailing.error()));
    if (*trailing < 0xDC00 || *trailing > 0xDFFF) {
      return std::unexpected(error_at(m::kLoneLeadingSurrogate, pos_));
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (*trailing - 0xDC00);
  }
  text::append_utf8(out, static_cast<char32_t>(cp));
  return {};
}

std::expected<void, Error> Reader::enter(char opening) {
  if (auto ready = before_value(); !ready) return ready;
  if (pos_ == end_) return std::unexpected(error_at(m::kEofValue, end_));
  if (*pos_ != opening) return std::unexpected(error_at(m::kExpectedValue, pos_ + 1));
  if (depth_ == kMaxDepth) return std::unexpected(error_at(m::kRecursionLimit, pos_ + 1));
  ++pos_;
  ++depth_;
  first_[depth_] = true;
  return {};
}

std::expected<void, Error> Reader::begin_array() {
  return enter('[');
}

std::expected<void, Error> Reader::begin_object() {
  return enter('{');
}

std::expected<bool, Error> Reader::next_element() {
  skip_white_space();
  if (pos_ == end_) return std::unexpected(error_at(m::kEofList, end_));
  if (*pos_ == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
    return true;
  }
  if (*pos_ != ',') return std::unexpected(error_at(m::kExpectedListCommaOrEnd, pos_ + 1));
  ++pos_;
  skip_white_space();
  if (pos_ == end_) return std::unexpected(error_at(m::kEofList, end_));
  if (*pos_ == ']') return std::unexpected(error_at(m::kTrailingComma, pos_ + 1));
  return true;
}

std::expected<bool, Error> Reader::next_key(std::string_view& key) {
  skip_white_space();
  if (pos_ == end_) return std::unexpected(error_at(m::kEofObject, end_));
  if (*pos_ == '}') {
    ++pos_;
    --depth_;
    return false;
  }
  if (first_[depth_]) {
    first_[depth_] = false;
  } else {
    if (*pos_ != ',') return std::unexpected(error_at(m::kExpectedObjectCommaOrEnd, pos_ + 1));
    ++pos_;
    skip_white_space();
    if (pos_ == end_) return std::unexpected(error_at(m::kEofObject, end_));
    if (*pos_ == '}') return std::unexpected(error_at(m::kTrailingComma, pos_ + 1));
  }
  if (*pos_ != '"') return std::unexpected(error_at(m::kKeyMustBeString, pos_ + 1));
  ++pos_;
  auto text = string_body(key_scratch_);
  if (!text) return std::unexpected(std::move(text.error()));
  key = *text;
  colon_pending_ = true;
  return true;
}

std::expected<void, Error> Reader::skip_value() {
  auto kind = peek_value();
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case ValueKind::Null:
      return null();
    case ValueKind::Bool: {
      auto b = boolean();
      if (!b) return std::unexpected(std::move(b.error()));
      return {};
    }
    case ValueKind::Number: {
      // Only the grammar is checked: a skipped number is never converted.
      bool integral = false;
      auto literal_end = scan_number(integral);
      if (!literal_end) return std::unexpected(std::move(literal_end.error()));
      pos_ = *literal_end;
      return {};
    }
    case ValueKind::String: {
      ++pos_;
      auto s = string_body(scratch_);
      if (!s) return std::unexpected(std::move(s.error()));
      return {};
    }
    case ValueKind::Array: {
      if (auto opened = begin_array(); !opened) return opened;
      while (true) {
        auto more = next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (auto skipped = skip_value(); !skipped) return skipped;
      }
    }
    case ValueKind::Object: {
      if (auto opened = begin_object(); !opened) return opened;
      std::string_view key;
      while (true) {
        auto more = next_key(key);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (auto skipped = skip_value(); !skipped) return skipped;
      }
    }
  }
  return {};
}

std::expected<void, Error> Reader::finish() {
  skip_white_space();
  if (pos_ != end_) return std::unexpected(error_at(m::kTrailingCharacters, pos_ + 1));
  return {};
}

Error Reader::invalid_type(std::string_view expectation) {
  auto kind = peek_value();
  if (!kind) return std::move(kind.error());
  std::string found;
  switch (*kind) {
    case ValueKind::Null: {
      if (auto read = null(); !read) return std::move(read.error());
      found = kDescribeNull;
      break;
    }
    case ValueKind::Bool: {
      auto read = boolean();
      if (!read) return std::move(read.error());
      found = describe_bool(*read);
      break;
    }
    case ValueKind::Number: {
      auto read = number();
      if (!read) return std::move(read.error());
      switch (read->kind) {
        case Number::Kind::UInt:
          found = describe_uint(read->uint_value);
          break;
        case Number::Kind::NegInt:
          found = describe_int(read->neg_value);
          break;
        case Number::Kind::Float:
          found = describe_float(read->float_value);
          break;
      }
      break;
    }
    case ValueKind::String: {
      auto read = string();
      if (!read) return std::move(read.error());
      found = describe_string(*read);
      break;
    }
    case ValueKind::Array:
      return error_at(m::invalid_type(kDescribeSequence, expectation), pos_ + 1);
    case ValueKind::Object:
      return error_at(m::invalid_type(kDescribeMap, expectation), pos_ + 1);
  }
  return error_at(m::invalid_type(found, expectation), pos_);
}

}  // namespace qh::json
