#include "app/src/files/os_error.h"

#include <cstring>

namespace qh::files {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r: returns a pointer to the message, which may or may not be `buffer`.
  const char* message = ::strerror_r(code, buffer, sizeof buffer);
  std::string text(message);
  text += " (os error ";
  text += std::to_string(code);
  text += ')';
  return text;
}

std::string quoted_path(const std::filesystem::path& path) {
  return "„" + path.string() + "“";
}

}  // namespace qh::files
