#include "shell/src/updater/minisign.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/src/text/base64.h"

namespace qh::shell {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The bytes of a Base64 text as a string: the outer one is a text file of lines.
std::optional<std::string> decoded_text(std::string_view base64) {
  const auto bytes = text::decode_base64(base64);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The lines of a minisign file; the last one may or may not end in a line feed.
std::vector<std::string_view> lines_of(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    const auto end = file.find('\n');
    std::string_view line = file.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    file.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_to(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data()), N, out.begin());
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64) {
  const auto file = decoded_text(base64);
  if (!file) return std::unexpected(std::string("the public key is not standard Base64"));
  const auto lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return std::unexpected(std::string("the public key is not a minisign public-key file"));
  }
  const auto key = decoded_text(lines[1]);
  if (!key || key->size() != 42 || !key->starts_with("Ed")) {
    return std::unexpected(std::string("the public key is not a minisign Ed25519 key"));
  }
  MinisignPublicKey parsed;
  copy_to(parsed.key_id, std::string_view(*key).substr(2, 8));
  copy_to(parsed.key, std::string_view(*key).substr(10, 32));
  return parsed;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64) {
  const auto file = decoded_text(base64);
  if (!file) return std::unexpected(std::string("the signature is not standard Base64"));
  const auto lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  }
  const auto signature = decoded_text(lines[1]);
  const auto global = decoded_text(lines[3]);
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  }
  MinisignSignature parsed;
  if (signature->starts_with("ED")) {
    parsed.prehashed = true;
  } else if (!signature->starts_with("Ed")) {
    return std::unexpected(std::string("the signature uses an algorithm other than Ed25519"));
  }
  copy_to(parsed.key_id, std::string_view(*signature).substr(2, 8));
  copy_to(parsed.signature, std::string_view(*signature).substr(10, 64));
  parsed.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_to(parsed.global_signature, *global);
  return parsed;
}

std::string key_id_text(const MinisignKeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0x0f];
  }
  return text;
}

MinisignVerifier::MinisignVerifier(const MinisignPublicKey& key, MinisignSignature signature)
    : key_(key), signature_(std::move(signature)) {
  crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

std::expected<MinisignVerifier, std::string> MinisignVerifier::start(const MinisignPublicKey& key,
                                                                     MinisignSignature signature) {
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium could not start"));
  if (signature.key_id != key.key_id) {
    return std::unexpected("the update is signed with another key (key id " +
                           key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) +
                           ")");
  }
  return MinisignVerifier(key, std::move(signature));
}

void MinisignVerifier::update(std::span<const std::uint8_t> chunk) {
  if (signature_.prehashed) crypto_generichash_update(&hash_, chunk.data(), chunk.size());
}

std::expected<void, std::string> MinisignVerifier::finish(
    std::span<const std::uint8_t> whole_file) {
  bool file_ok = false;
  if (signature_.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&hash_, digest.data(), digest.size());
    file_ok = crypto_sign_verify_detached(signature_.signature.data(), digest.data(), digest.size(),
                                          key_.key.data()) == 0;
  } else {
    file_ok = crypto_sign_verify_detached(signature_.signature.data(), whole_file.data(),
                                          whole_file.size(), key_.key.data()) == 0;
  }
  if (!file_ok) {
    return std::unexpected(
        std::string("the update's signature does not match the downloaded file"));
  }
  std::vector<std::uint8_t> signed_comment(signature_.signature.begin(),
                                           signature_.signature.end());
  signed_comment.insert(signed_comment.end(), signature_.trusted_comment.begin(),
                        signature_.trusted_comment.end());
  if (crypto_sign_verify_detached(signature_.global_signature.data(), signed_comment.data(),
                                  signed_comment.size(), key_.key.data()) != 0) {
    return std::unexpected(
        std::string("the update's trusted comment does not match its signature"));
  }
  return {};
}

}  // namespace qh::shell
