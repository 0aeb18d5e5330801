#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qh::shell {

// One packed file of the page: its path below the page's build folder, with a leading "/"
// (for example "/index.html"), and the whole file as one Brotli stream.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> data;
};

// The content-security hash of a script written inline in an HTML file of the set.
struct InlineScriptHash {
  std::string_view html_path;
  std::string_view hash;
};

// The packed page as the build generates it: entries sorted by path (byte order), the
// content-security hashes of every script file, "'sha256-<Base64>'", ordered by path without
// regard to case, and those of the HTML files' inline scripts in document order. All of it is
// static, read-only data.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> script_hashes;
  std::span<const InlineScriptHash> inline_script_hashes{};
};

enum class CspHashKind { script, style };

struct CspHash {
  CspHashKind kind = CspHashKind::script;
  std::string text;

  friend bool operator==(const CspHash&, const CspHash&) = default;
};

// The asset provider the shell serves the page from. It keeps no cache: every get decompresses
// the stored stream anew. Lookups read static data only and may run on any thread.
class AssetSet {
 public:
  // Hashes of the inline scripts of each HTML page, by the page's table path.
  using InlineHashes = std::map<std::string, std::vector<CspHash>, std::less<>>;

  // The table's own inline hashes come first in each page's list, then `inline_hashes`.
  explicit AssetSet(AssetTable table, InlineHashes inline_hashes = {});

  // Nothing to prepare; present because the shell calls it before the first request.
  void setup() {}

  // The file's uncompressed bytes for an exact table path, or nothing when the path is not in
  // the table or its stream does not decompress.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

  // Every entry, in table order.
  std::span<const AssetEntry> entries() const { return table_.entries; }

  // The hashes of the page's own inline scripts, followed by every global script hash.
  std::vector<CspHash> script_hashes(std::string_view html_path) const;

 private:
  AssetTable table_;
  InlineHashes inline_hashes_;
};

// What the shell answers a request of the page's own origin with.
struct ServedAsset {
  std::string path;  // the table path that was found, e.g. "/index.html"
  std::vector<std::uint8_t> bytes;
  std::string_view content_type;
  std::string content_policy{};  // the Content-Security-Policy it is served with
};

// Looks up a request path (the URL's path, without query or fragment) with the fallbacks that
// let every unknown path show the page shell: the path itself, then with ".html", then with
// "/index.html", and last "index.html". Nothing when even the page shell is missing.
std::optional<ServedAsset> serve_asset(const AssetSet& assets, std::string_view request_path);

// The Content-Security-Policy a file of the set is served with: scripts only from the set's
// own origin or with one of `html_path`'s hashes (which rules out inline handlers, `javascript:`
// URLs and eval), styles only from the set's stylesheets, nothing from anywhere else.
std::string content_policy(const AssetSet& assets, std::string_view html_path);

// The content type for a file, from its extension ("application/octet-stream" when unknown).
std::string_view content_type_for(std::string_view path);

}  // namespace qh::shell
