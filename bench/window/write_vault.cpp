// Writes the vault that a window benchmark opens: ENTRIES logins, every STEP-th of them with a
// one-time code, sealed under PASSWORD with the default costs, as the program creates every vault.
//
//   bench_window_vault FILE PASSWORD ENTRIES STEP
//
// The entries' titles are a service name and a number ("Bank 1000", "Mail 1001", ...), their
// subtitles the user name; each secret differs. Written here and not through the program's
// commands: saving ten thousand entries one command at a time rewrites the file each time.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/src/vault/open_vault.h"

namespace {

// A Base32 secret of 16 characters, different for every entry.
std::string secret_for(int n) {
  constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string secret;
  unsigned value = static_cast<unsigned>(n) * 2654435761u;
  for (int i = 0; i < 16; ++i) {
    secret.push_back(kBase32Alphabet[(value >> (i % 6 * 5)) % 32]);
    value = value * 1103515245u + 12345u;
  }
  return secret;
}

bool read_count(std::string_view text, int& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc{} && end == text.data() + text.size() && count > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int entries = 0;
  int step = 0;
  if (argc != 5 || !read_count(argv[3], entries) || !read_count(argv[4], step)) {
    std::fprintf(stderr, "usage: %s FILE PASSWORD ENTRIES STEP\n", argv[0]);
    return 2;
  }
  auto vault = qh::vault::OpenVault::create(argv[2]);
  if (!vault) {
    std::fprintf(stderr, "%s: %s\n", argv[0], vault.error().message().c_str());
    return 1;
  }
  constexpr std::string_view kServiceNames[] = {
      "Bank",   "Mail", "Forum",   "Shop",  "Cloud",   "Kino",   "Reise", "Strom", "Git",  "Verein",
      "Schule", "Arzt", "Zeitung", "Musik", "Fitness", "Router", "Kasse", "Tarif", "Wiki", "Bahn"};
  constexpr int kServices = std::size(kServiceNames);
  for (int i = 0; i < entries; ++i) {
    const std::string user = "nutzer" + std::to_string(i);
    qh::vault::Item item;
    item.title = std::string(kServiceNames[i % kServices]) + " " + std::to_string(1000 + i);
    item.favorite = i % 97 == 0;
    item.login = qh::vault::LoginData{user,
                                      user + "@example.org",
                                      "Xq7!vR2#pL9$wK4&" + std::to_string(i),
                                      "https://example.org/" + std::to_string(i),
                                      "",
                                      {}};
    if (i % step == 0)
      item.totp =
          qh::vault::TotpData{secret_for(i), std::string(kServiceNames[i % kServices]), user};
    if (auto added = vault->add_item(std::move(item), 1'700'000'000); !added) {
      std::fprintf(stderr, "%s: %s\n", argv[0], added.error().message().c_str());
      return 1;
    }
  }
  auto bytes = vault->to_bytes();
  if (!bytes) {
    std::fprintf(stderr, "%s: %s\n", argv[0], bytes.error().message().c_str());
    return 1;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << *bytes;
  if (!file.flush()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
