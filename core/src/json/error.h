#pragma once

#include <cstdint>
#include <string>

namespace qh::json {

// A read error: the message text and, when JSON text was being read, the line and column where
// reading stopped. Errors found in an already parsed value carry no position.
class Error {
 public:
  // An error without a position (reading from a parsed value).
  static Error plain(std::string message) { return Error(std::move(message), 0, 0, false); }
  // An error in JSON text: `line` counts from 1; `column` is the 1-based byte column of the last
  // byte examined, a line feed counting as the last byte of the line it ends (0 when nothing
  // was examined).
  static Error at(std::string message, std::uint32_t line, std::uint32_t column) {
    return Error(std::move(message), line, column, true);
  }

  // The message without the position, e.g. "missing field `id`".
  const std::string& message() const { return message_; }
  bool has_position() const { return has_position_; }
  std::uint32_t line() const { return line_; }
  std::uint32_t column() const { return column_; }

  // The display text: the message, followed by " at line L column C" when there is a position.
  std::string display() const;

  bool operator==(const Error&) const = default;

 private:
  Error(std::string message, std::uint32_t line, std::uint32_t column, bool has_position)
      : message_(std::move(message)), line_(line), column_(column), has_position_(has_position) {}

  std::string message_;
  std::uint32_t line_;
  std::uint32_t column_;
  bool has_position_;
};

}  // namespace qh::json
