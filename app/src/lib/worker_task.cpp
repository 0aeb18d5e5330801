#include "app/src/lib/worker_task.h"

namespace qh::app {

namespace {

// Quoted, with the quotation mark, the backslash and control characters escaped; everything
// else as its own bytes.
std::string quoted(std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : message) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0x0F];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::atomic<std::uint64_t> last_task_id{0};

}  // namespace

std::string worker_failure_text(std::uint64_t task_id, const std::string* message) {
  std::string text = "task " + std::to_string(task_id) + " panicked";
  if (message != nullptr) text += " with message " + quoted(*message);
  return text;
}

std::uint64_t next_worker_task_id() {
  return ++last_task_id;
}

}  // namespace qh::app
