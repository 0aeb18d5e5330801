#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness/source_dir.h"
#include "shell/src/assets/asset_set.h"
#include "shell/src/assets/embedded.h"

namespace qh::shell {
const AssetTable& fixture_asset_table();

namespace {

namespace fs = std::filesystem;
using testing::source_dir;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below `root`, by its table path.
std::vector<std::pair<std::string, fs::path>> files_below(const fs::path& root) {
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.emplace_back("/" + fs::relative(entry.path(), root).generic_string(), entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Computed here independently of the packer: OpenSSL's SHA-256 and its Base64.
std::string expected_hash(const Bytes& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  unsigned char base64[64];
  const int length = EVP_EncodeBlock(base64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'";
}

// Checks that a packed table holds exactly the files of its folder, byte for byte.
void expect_table_matches_folder(const AssetTable& table, const fs::path& root) {
  const AssetSet assets(table);
  const auto files = files_below(root);
  ASSERT_EQ(assets.entries().size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(assets.entries()[i].path, files[i].first);
    const auto bytes = assets.get(files[i].first);
    ASSERT_TRUE(bytes) << files[i].first;
    EXPECT_EQ(*bytes, read_file(files[i].second)) << files[i].first;
  }
}

const fs::path kFixture = "tools/assets/tests/fixture";

TEST(PackedFixture, HoldsEveryFileByteForByteInPathOrder) {
  expect_table_matches_folder(fixture_asset_table(), source_dir() / kFixture);
}

TEST(PackedFixture, HashesTheScriptsOrderedByPathWithoutRegardToCase) {
  const fs::path root = source_dir() / kFixture;
  std::vector<std::string> expected;
  for (const char* name : {"a.js", "B.js", "c/b.js", "c/D.js"}) {
    expected.push_back(expected_hash(read_file(root / name)));
  }
  const AssetTable& table = fixture_asset_table();
  ASSERT_EQ(table.script_hashes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table.script_hashes[i], expected[i]) << i;
    EXPECT_EQ(table.script_hashes[i].size(), 53u);
  }
}

// The code between a script element's tags, as the browser hashes it.
Bytes code(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(PackedFixture, HashesAPagesInlineScriptsInDocumentOrderAndNotItsScriptFiles) {
  const AssetTable& table = fixture_asset_table();
  ASSERT_EQ(table.inline_script_hashes.size(), 2u);
  EXPECT_EQ(table.inline_script_hashes[0].html_path, "/index.html");
  EXPECT_EQ(table.inline_script_hashes[0].hash, expected_hash(code("const first = \"</p>\";")));
  EXPECT_EQ(table.inline_script_hashes[1].html_path, "/index.html");
  EXPECT_EQ(table.inline_script_hashes[1].hash, expected_hash(code("import(\"/B.js\");\n")));
}

TEST(PackedFixture, StoresAnEmptyFileAndANameWithABlank) {
  const AssetSet assets(fixture_asset_table());
  ASSERT_TRUE(assets.get("/empty.txt"));
  EXPECT_TRUE(assets.get("/empty.txt")->empty());
  EXPECT_TRUE(assets.get("/with space.txt"));
}

// The page the program ships: it must be the page now in build/, not an older one.
TEST(EmbeddedPage, HoldsTheBuildFolderByteForByte) {
  expect_table_matches_folder(embedded_asset_table(), source_dir() / "build");
}

TEST(EmbeddedPage, ServesThePageShellForTheRootAndUnknownPaths) {
  const AssetSet assets(embedded_asset_table());
  const Bytes shell = read_file(source_dir() / "build/index.html");
  for (const char* path : {"", "/", "/index", "/no/such/file.js"}) {
    const auto served = serve_asset(assets, path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->bytes, shell) << path;
    EXPECT_EQ(served->content_type, "text/html");
  }
}

TEST(EmbeddedPage, ThePageShellsScriptHashesAreItsStarterThenOnePerScriptFile) {
  const AssetSet assets(embedded_asset_table());
  std::vector<std::pair<std::string, fs::path>> scripts;
  for (auto& file : files_below(source_dir() / "build")) {
    if (file.first.ends_with(".js")) scripts.push_back(file);
  }
  std::stable_sort(scripts.begin(), scripts.end(), [](const auto& a, const auto& b) {
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      return s;
    };
    return lower(a.first) < lower(b.first);
  });
  // The page shell's one inline script, its start-up code, comes first.
  const Bytes shell = read_file(source_dir() / "build/index.html");
  const std::string page(shell.begin(), shell.end());
  const std::size_t start = page.find("<script>") + std::string_view("<script>").size();
  const std::string starter = page.substr(start, page.find("</script>", start) - start);
  const auto hashes = assets.script_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1 + scripts.size());
  EXPECT_EQ(hashes[0].text, expected_hash(code(starter)));
  ASSERT_FALSE(scripts.empty());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    EXPECT_EQ(hashes[1 + i].kind, CspHashKind::script);
    EXPECT_EQ(hashes[1 + i].text, expected_hash(read_file(scripts[i].second))) << scripts[i].first;
  }
}

}  // namespace
}  // namespace qh::shell
