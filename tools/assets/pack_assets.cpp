// Packs every file of the page's build folder into a C++ source file: one Brotli stream per
// file, entries sorted by path for exact-match lookup, and the content-security hashes of the
// script files. The output is rewritten only when it changes, so an unchanged page costs no
// rebuild.
//
//   qh_pack_assets BUILD_DIR OUTPUT.cpp [FUNCTION]
//
// FUNCTION (default embedded_asset_table) names the generated accessor in qh::shell.

#include <brotli/encode.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/src/text/base64.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct PackedFile {
  std::string path;  // "/" + path below the build folder, "/" between segments
  std::size_t plain_size = 0;
  Bytes stream;
  std::string script_hash;                        // empty unless a script
  std::vector<std::string> inline_script_hashes;  // of an HTML file's own script elements
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "qh_pack_assets: " << message << "\n";
  std::exit(1);
}

Bytes read_built_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_text(const std::string& path) {
  for (const char* extension : {".html", ".js", ".css", ".json", ".svg", ".txt", ".map"}) {
    if (path.ends_with(extension)) return true;
  }
  return false;
}

// The smallest window that holds the whole file, so that decoding it needs little memory.
int window_bits_for(std::size_t size) {
  int bits = BROTLI_MIN_WINDOW_BITS;
  while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t{1} << bits) - 16 < size) ++bits;
  return bits;
}

Bytes compress(const Bytes& plain, bool text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;  // the bound overflowed; only for huge inputs
  Bytes out(size);
  const BrotliEncoderMode mode = text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, window_bits_for(plain.size()), mode, plain.size(),
                             plain.data(), &size, out.data())) {
    fail("Brotli could not compress a file");
  }
  out.resize(size);
  return out;
}

std::string script_hash(const Bytes& plain) {
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(plain.data(), plain.size(), digest);
  return "'sha256-" + qh::text::encode_base64(digest) + "'";
}

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return text;
}

// The hashes of the script elements that carry their code inline, in document order: the text
// between the start tag and "</script>", hashed as the browser hashes it. Elements with a src
// attribute load a file of the set, which has its own hash.
std::vector<std::string> inline_script_hashes(const Bytes& html) {
  const std::string page(html.begin(), html.end());
  const std::string lower = lower_ascii(page);
  std::vector<std::string> hashes;
  for (std::size_t at = lower.find("<script"); at != std::string::npos;
       at = lower.find("<script", at)) {
    const std::size_t tag_end = lower.find('>', at);
    if (tag_end == std::string::npos) fail("an unclosed script tag in a page");
    const std::size_t close = lower.find("</script", tag_end);
    if (close == std::string::npos) fail("a script element without its end tag in a page");
    const std::string tag = lower.substr(at, tag_end - at);
    if (tag.find(" src=") == std::string::npos) {
      const std::string code = page.substr(tag_end + 1, close - tag_end - 1);
      hashes.push_back(script_hash(Bytes(code.begin(), code.end())));
    }
    at = close;
  }
  return hashes;
}

// A C++ string literal for any bytes; octal escapes cannot run into the next character.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f || c == '?') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<PackedFile> pack(const fs::path& root) {
  std::vector<PackedFile> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file()) continue;
    PackedFile file;
    file.path = "/" + fs::relative(it->path(), root).generic_string();
    const Bytes plain = read_built_file(it->path());
    file.plain_size = plain.size();
    file.stream = compress(plain, is_text(file.path));
    if (file.path.ends_with(".js")) file.script_hash = script_hash(plain);
    if (file.path.ends_with(".html")) file.inline_script_hashes = inline_script_hashes(plain);
    files.push_back(std::move(file));
  }
  if (error) fail("cannot list " + root.string() + ": " + error.message());
  std::sort(files.begin(), files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.path < b.path; });
  return files;
}

// Script hashes ordered by path without regard to case; paths equal but for case keep their
// byte order, so the output does not depend on the file system's listing order.
std::vector<std::string> ordered_script_hashes(const std::vector<PackedFile>& files) {
  std::vector<const PackedFile*> scripts;
  for (const PackedFile& file : files) {
    if (!file.script_hash.empty()) scripts.push_back(&file);
  }
  std::stable_sort(scripts.begin(), scripts.end(), [](const PackedFile* a, const PackedFile* b) {
    return lower_ascii(a->path) < lower_ascii(b->path);
  });
  std::vector<std::string> hashes;
  for (const PackedFile* file : scripts) hashes.push_back(file->script_hash);
  return hashes;
}

std::string generate(const std::vector<PackedFile>& files, const std::string& function) {
  std::ostringstream out;
  out << "// Generated by qh_pack_assets from the page's build folder; do not edit.\n"
         "#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
         "#include \"shell/src/assets/asset_set.h\"\n\n"
         "namespace qh::shell {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << literal(files[i].path) << ", " << files[i].plain_size << " bytes\n"
        << "constexpr std::uint8_t kData" << i << "[] = {";
    const Bytes& stream = files[i].stream;
    for (std::size_t j = 0; j < stream.size(); ++j) {
      out << (j % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(stream[j]) << ",";
    }
    out << "\n};\n\n";
  }
  out << "constexpr std::array<AssetEntry, " << files.size() << "> kEntries = {{\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << literal(files[i].path) << ", kData" << i << "},\n";
  }
  out << "}};\n\n";

  const std::vector<std::string> hashes = ordered_script_hashes(files);
  out << "constexpr std::array<std::string_view, " << hashes.size() << "> kScriptHashes = {{\n";
  for (const std::string& hash : hashes) out << "    " << literal(hash) << ",\n";
  out << "}};\n\n";

  std::size_t inline_count = 0;
  for (const PackedFile& file : files) inline_count += file.inline_script_hashes.size();
  out << "constexpr std::array<InlineScriptHash, " << inline_count
      << "> kInlineScriptHashes = {{\n";
  for (const PackedFile& file : files) {
    for (const std::string& hash : file.inline_script_hashes) {
      out << "    {" << literal(file.path) << ", " << literal(hash) << "},\n";
    }
  }
  out << "}};\n\n"
      << "}  // namespace\n\n"
      << "const AssetTable& " << function << "() {\n"
      << "  static constexpr AssetTable kTable{kEntries, kScriptHashes, kInlineScriptHashes};\n"
      << "  return kTable;\n}\n\n"
      << "}  // namespace qh::shell\n";
  return out.str();
}

void write_if_changed(const fs::path& output, const std::string& content) {
  std::error_code error;
  if (fs::exists(output, error)) {
    const Bytes old = read_built_file(output);
    if (std::string(old.begin(), old.end()) == content) return;
  }
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) fail("cannot write " + temporary.string());
  }
  fs::rename(temporary, output, error);
  if (error) fail("cannot replace " + output.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: qh_pack_assets BUILD_DIR OUTPUT.cpp [FUNCTION]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const std::string function = argc == 4 ? argv[3] : "embedded_asset_table";
  if (!fs::is_regular_file(root / "index.html")) {
    fail(root.string() + " holds no index.html: build the page first (cd ui && npm run build)");
  }

  const std::vector<PackedFile> files = pack(root);
  write_if_changed(argv[2], generate(files, function));

  std::size_t plain = 0;
  std::size_t packed = 0;
  for (const PackedFile& file : files) {
    plain += file.plain_size;
    packed += file.stream.size();
  }
  std::cout << "qh_pack_assets: " << files.size() << " files, " << plain << " bytes in " << packed
            << " compressed bytes\n";
  return 0;
}
