#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qh::sys {

inline constexpr std::size_t kKeyBytes = 32;

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not drop, although the
// memory is not read again (explicit_bzero). The one primitive every secret is wiped with.
void wipe(void* data, std::size_t size);
inline void wipe(std::span<std::uint8_t> bytes) {
  wipe(bytes.data(), bytes.size());
}
inline void wipe(std::span<char> bytes) {
  wipe(bytes.data(), bytes.size());
}

// The same for one 32-byte key, in place.
void wipe_key(std::span<std::uint8_t, kKeyBytes> key);

// Overwrites the whole buffer of `text`, its spare capacity and the inline buffer of a short
// string included, and leaves it empty. For strings that end up on the stack or stay alive:
// heap blocks are wiped anyway when they are freed.
void wipe(std::string& text);

// Wipes the text it watches, as above, when the scope ends, on every way out.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { wipe(text_); }

 private:
  std::string& text_;
};

// Overwrites the calling thread's stack below the caller's frame, where the frames of a call
// that has returned left their locals (short strings live inline there, moved-from ones keep
// their bytes). Called after every command, on the thread that ran it.
void scrub_stack();

}  // namespace qh::sys
