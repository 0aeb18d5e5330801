#include "net/src/callback_request.h"

#include <cstddef>

#include "core/src/text/percent_decode.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace qh::net {
namespace {

constexpr std::string_view kCallbackPath = "/callback";

std::string_view request_line(std::string_view text) {
  const std::size_t line_feed = text.find('\n');
  if (line_feed == std::string_view::npos) return text;
  std::string_view line = text.substr(0, line_feed);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The second word of the line, words being separated by runs of White_Space.
std::string_view second_word(std::string_view line) {
  int word = 0;
  std::size_t start = 0;
  bool in_word = false;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t here = pos;
    const bool blank = text::is_white_space(text::next_code_point(line, pos));
    if (!blank && !in_word) {
      in_word = true;
      start = here;
      ++word;
    } else if (blank && in_word) {
      in_word = false;
      if (word == 2) return line.substr(start, here - start);
    }
  }
  if (in_word && word == 2) return line.substr(start);
  return {};
}

std::string decoded_value(std::string_view raw) {
  std::string value = text::percent_decode_keeping_strays(raw);
  if (text::to_valid_utf8(value) != value) return {};
  return value;
}

}  // namespace

std::optional<CallbackValues> read_callback_request(std::string_view bytes) {
  const std::string readable = text::to_valid_utf8(bytes);
  const std::string_view target = second_word(request_line(readable));
  if (!target.starts_with(kCallbackPath)) return std::nullopt;

  CallbackValues values;
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return values;
  std::string_view query = target.substr(question + 1);
  while (true) {
    const std::size_t ampersand = query.find('&');
    const std::string_view piece = query.substr(0, ampersand);
    const std::size_t equals = piece.find('=');
    const std::string_view name = piece.substr(0, equals);
    const std::string_view raw =
        equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    if (name == "state") values.state = decoded_value(raw);
    if (name == "code") values.code = decoded_value(raw);
    if (ampersand == std::string_view::npos) break;
    query.remove_prefix(ampersand + 1);
  }
  return values;
}

}  // namespace qh::net
