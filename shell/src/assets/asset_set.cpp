#include "shell/src/assets/asset_set.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace qh::shell {
namespace {

// Decompresses one whole stream; nothing when it is malformed or ends early.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return std::nullopt;

  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> chunk;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.insert(out.end(), chunk.data(), next_out);
  }
  BrotliDecoderDestroyInstance(decoder);
  // Trailing bytes after the end of the stream mean the entry is not what the packer wrote.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

AssetSet::AssetSet(AssetTable table, InlineHashes inline_hashes) : table_(table) {
  for (const InlineScriptHash& packed : table_.inline_script_hashes) {
    inline_hashes_[std::string(packed.html_path)].push_back(
        {CspHashKind::script, std::string(packed.hash)});
  }
  for (auto& [path, hashes] : inline_hashes) {
    auto& list = inline_hashes_[path];
    list.insert(list.end(), hashes.begin(), hashes.end());
  }
}

std::optional<std::vector<std::uint8_t>> AssetSet::get(std::string_view path) const {
  const auto entries = table_.entries;
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), path,
      [](const AssetEntry& entry, std::string_view key) { return entry.path < key; });
  if (it == entries.end() || it->path != path) return std::nullopt;
  return decompress(it->data);
}

std::vector<CspHash> AssetSet::script_hashes(std::string_view html_path) const {
  std::vector<CspHash> hashes;
  if (const auto it = inline_hashes_.find(html_path); it != inline_hashes_.end()) {
    hashes = it->second;
  }
  for (const std::string_view text : table_.script_hashes) {
    hashes.push_back({CspHashKind::script, std::string(text)});
  }
  return hashes;
}

std::optional<ServedAsset> serve_asset(const AssetSet& assets, std::string_view request_path) {
  std::string_view path = request_path;
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";

  const std::string base = "/" + std::string(path);
  for (std::string candidate :
       {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (auto bytes = assets.get(candidate)) {
      const std::string_view type = content_type_for(candidate);
      std::string policy = content_policy(assets, candidate);
      return ServedAsset{std::move(candidate), std::move(*bytes), type, std::move(policy)};
    }
  }
  return std::nullopt;
}

std::string content_policy(const AssetSet& assets, std::string_view html_path) {
  std::string scripts = "'self'";
  for (const CspHash& hash : assets.script_hashes(html_path)) scripts += " " + hash.text;
  return "default-src 'none'; script-src " + scripts +
         "; style-src 'self'; img-src 'self'; connect-src 'self'; base-uri 'none';"
         " form-action 'none'; frame-ancestors 'none'";
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type kTypes[] = {
      {"html", "text/html"},        {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"}, {"png", "image/png"},
      {"svg", "image/svg+xml"},     {"ico", "image/x-icon"},      {"webp", "image/webp"},
      {"jpg", "image/jpeg"},        {"woff2", "font/woff2"},      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  };
  const std::string_view extension = extension_of(path);
  for (const Type& type : kTypes) {
    if (type.extension == extension) return type.content_type;
  }
  return "application/octet-stream";
}

}  // namespace qh::shell
