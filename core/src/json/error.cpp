#include "core/src/json/error.h"

namespace qh::json {

std::string Error::display() const {
  if (!has_position_) return message_;
  std::string text = message_;
  text += " at line ";
  text += std::to_string(line_);
  text += " column ";
  text += std::to_string(column_);
  return text;
}

}  // namespace qh::json
