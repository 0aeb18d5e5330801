#include "app/src/lib/password_generator.h"

#include <array>

#include "core/src/sys/wipe.h"

namespace qh::app {

namespace {

constexpr std::size_t kBatchBytes = 64;

std::string character_set(bool uppercase, bool digits, bool symbols) {
  std::string set;
  for (char c = 'a'; c <= 'z'; ++c) set.push_back(c);
  if (uppercase) {
    for (char c = 'A'; c <= 'Z'; ++c) set.push_back(c);
  }
  if (digits) {
    for (char c = '0'; c <= '9'; ++c) set.push_back(c);
  }
  if (symbols) set.append(PASSWORD_SYMBOLS);
  return set;
}

std::size_t target_length(std::uint64_t length) {
  std::uint64_t n = length >= kShortestAcceptedLength ? length : kMinGeneratedLength;
  if (n > kMaxGeneratedLength) n = kMaxGeneratedLength;
  return static_cast<std::size_t>(n);
}

}  // namespace

std::expected<std::string, std::string> generate_random_password(std::uint64_t length,
                                                                 bool uppercase, bool digits,
                                                                 bool symbols,
                                                                 sys::RandomSource& random) {
  const std::string set = character_set(uppercase, digits, symbols);
  const unsigned cs = static_cast<unsigned>(set.size());
  // Bytes at or above the largest multiple of cs below 257 would favour the first characters.
  const unsigned usable_below = 256 - 256 % cs;
  const std::size_t n = target_length(length);

  std::string password;
  password.reserve(n);
  std::array<std::uint8_t, kBatchBytes> batch{};
  while (password.size() < n) {
    if (!random.fill(batch)) {
      sys::wipe(password);
      sys::wipe(batch);
      return std::unexpected(std::string("Zufallsquelle fehlt"));
    }
    for (std::uint8_t b : batch) {
      if (b >= usable_below) continue;
      password.push_back(set[b % cs]);
      if (password.size() == n) break;
    }
  }
  sys::wipe(batch);
  return password;
}

}  // namespace qh::app
