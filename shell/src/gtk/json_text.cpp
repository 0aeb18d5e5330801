#include "shell/src/gtk/json_text.h"

#include <charconv>
#include <vector>

namespace qh::shell::json_text {
namespace {

// Deeper nesting than any page sends; the limit keeps hostile input off the stack.
constexpr int kMaxDepth = 256;

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool at_end() const { return pos_ == text_.size(); }
  std::size_t pos() const { return pos_; }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  bool value(int depth, Members* members_out = nullptr,
             std::vector<std::string_view>* elements_out = nullptr) {
    if (depth > kMaxDepth) return false;
    switch (peek()) {
      case '{':
        return object(depth, members_out);
      case '[':
        return array(depth, elements_out);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool string() {
    if (peek() != '"') return false;
    ++pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) return false;
        const char e = text_[pos_];
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i) {
            if (pos_ + i >= text_.size() || !is_hex(text_[pos_ + i])) return false;
          }
          pos_ += 4;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
      ++pos_;
    }
    return false;
  }

 private:
  static bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (is_digit(peek())) ++pos_;
    return pos_ > start;
  }

  bool number() {
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  bool array(int depth, std::vector<std::string_view>* elements_out) {
    ++pos_;
    skip_space();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      const std::size_t start = pos_;
      if (!value(depth + 1)) return false;
      if (elements_out != nullptr) elements_out->push_back(text_.substr(start, pos_ - start));
      skip_space();
      if (peek() == ',') {
        ++pos_;
      } else if (peek() == ']') {
        ++pos_;
        return true;
      } else {
        return false;
      }
    }
  }

  bool object(int depth, Members* members_out) {
    ++pos_;
    skip_space();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      const std::size_t key_start = pos_;
      if (!string()) return false;
      const std::string_view key_raw = text_.substr(key_start, pos_ - key_start);
      skip_space();
      if (peek() != ':') return false;
      ++pos_;
      skip_space();
      const std::size_t value_start = pos_;
      if (!value(depth + 1)) return false;
      if (members_out != nullptr) {
        auto key = string_value(key_raw);
        if (!key) return false;
        (*members_out)[std::move(*key)] = text_.substr(value_start, pos_ - value_start);
      }
      skip_space();
      if (peek() == ',') {
        ++pos_;
      } else if (peek() == '}') {
        ++pos_;
        return true;
      } else {
        return false;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t hex4(std::string_view s) {
  char32_t v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<char32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<char32_t>(c - 'a' + 10);
    else
      v |= static_cast<char32_t>(c - 'A' + 10);
  }
  return v;
}

}  // namespace

bool is_valid(std::string_view text) {
  Scanner s(text);
  s.skip_space();
  if (!s.value(0)) return false;
  s.skip_space();
  return s.at_end();
}

std::optional<Members> object_members(std::string_view text) {
  Scanner s(text);
  s.skip_space();
  if (s.peek() != '{') return std::nullopt;
  Members members;
  if (!s.value(0, &members)) return std::nullopt;
  s.skip_space();
  if (!s.at_end()) return std::nullopt;
  return members;
}

std::optional<std::vector<std::string_view>> array_elements(std::string_view text) {
  Scanner s(text);
  s.skip_space();
  if (s.peek() != '[') return std::nullopt;
  std::vector<std::string_view> elements;
  if (!s.value(0, nullptr, &elements)) return std::nullopt;
  s.skip_space();
  if (!s.at_end()) return std::nullopt;
  return elements;
}

std::optional<std::string> string_value(std::string_view raw) {
  Scanner s(raw);
  if (!s.string() || !s.at_end()) return std::nullopt;
  std::string out;
  const std::string_view body = raw.substr(1, raw.size() - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out.push_back(body[i]);
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        char32_t cp = hex4(body.substr(i + 1, 4));
        i += 4;
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 6 < body.size() && body[i + 1] == '\\' && body[i + 2] == 'u') {
          const char32_t low = hex4(body.substr(i + 3, 4));
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        // A surrogate without its partner stands for no character.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        append_utf8(out, cp);
        break;
      }
      default:
        out.push_back(e);  // '"', '\\', '/'
    }
  }
  return out;
}

std::optional<std::int64_t> integer_value(std::string_view raw) {
  if (raw.empty() || raw.find_first_of(".eE") != std::string_view::npos || !is_valid(raw)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (error != std::errc() || end != raw.data() + raw.size()) return std::nullopt;
  return value;
}

std::string quote(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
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
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace qh::shell::json_text
