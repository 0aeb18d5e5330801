#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "core/src/totp/secret.h"

namespace qh::totp {
namespace {

// The root locale: ICU applies no Turkish, Azeri or Lithuanian rules and no Greek accent
// removal for it, so the result is the unconditional full mapping. (A null locale would mean
// the process's default locale.)
constexpr const char* kRootLocale = "";

// Collects code points as UTF-16 and upper-cases them through ICU in bounded chunks, so that
// ICU's 32-bit lengths never overflow however long the input is. Without locale rules the
// mapping of a character does not depend on its neighbours, so chunk borders change nothing.
class UpperCaser {
 public:
  explicit UpperCaser(std::string& out) : out_(out) {}

  void add(char32_t code_point) {
    UChar units[2];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(code_point));
    pending_.insert(pending_.end(), units, units + length);
    if (pending_.size() >= kChunkUnits) flush();
  }

  void flush() {
    if (pending_.empty()) return;
    const auto source_length = static_cast<std::int32_t>(pending_.size());
    // A character maps to at most three, so three times the input nearly always suffices;
    // otherwise ICU reports the length it needs.
    upper_.resize(pending_.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = u_strToUpper(upper_.data(), static_cast<std::int32_t>(upper_.size()),
                                       pending_.data(), source_length, kRootLocale, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      upper_.resize(static_cast<std::size_t>(length));
      status = U_ZERO_ERROR;
      length =
          u_strToUpper(upper_.data(), length, pending_.data(), source_length, kRootLocale, &status);
    }
    if (U_FAILURE(status)) {
      // Only a failed allocation inside ICU gets here; keep the characters unmapped rather
      // than lose them.
      upper_.assign(pending_.begin(), pending_.end());
      length = source_length;
    }
    for (std::int32_t i = 0; i < length;) {
      UChar32 code_point = 0;
      U16_NEXT(upper_.data(), i, length, code_point);
      text::append_utf8(out_, static_cast<char32_t>(code_point));
    }
    pending_.clear();
  }

 private:
  static constexpr std::size_t kChunkUnits = 4096;

  std::string& out_;
  std::vector<UChar> pending_;
  std::vector<UChar> upper_;
};

}  // namespace

std::string normalize_secret(std::string_view text) {
  std::string out;
  out.reserve(text.size());

  // Secrets are nearly always ASCII, where the mapping is a-z to A-Z.
  std::size_t pos = 0;
  for (; pos < text.size(); ++pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) break;
    if (text::is_white_space(c)) continue;
    out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c));
  }
  if (pos == text.size()) return out;

  UpperCaser upper(out);
  while (pos < text.size()) {
    const char32_t code_point = text::next_code_point(text, pos);
    if (!text::is_white_space(code_point)) upper.add(code_point);
  }
  upper.flush();
  return out;
}

}  // namespace qh::totp
