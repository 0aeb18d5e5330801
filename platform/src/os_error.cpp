#include "platform/src/os_error.h"

#include <cstring>

namespace qh::platform {

std::string os_message(int code) {
  char buffer[256];
  // The GNU strerror_r: returns a pointer to the message, which may or may not be `buffer`.
  return ::strerror_r(code, buffer, sizeof buffer);
}

std::string os_error_text(int code) {
  std::string text = os_message(code);
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

}  // namespace qh::platform
