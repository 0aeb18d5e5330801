#pragma once

#include <span>
#include <string>

#include "core/src/sys/wipe.h"

namespace qh::sync {

// Overwrites a token, code or verifier in place before its memory goes back to the allocator.
inline void wipe_text(std::string& text) {
  sys::wipe(std::span<char>(text.data(), text.size()));
  text.clear();
}

// Wipes the text it watches when the scope ends, on every way out.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { wipe_text(text_); }

 private:
  std::string& text_;
};

}  // namespace qh::sync
