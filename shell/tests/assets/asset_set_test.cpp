#include "shell/src/assets/asset_set.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qh::shell {
namespace {

// Streams written by the brotli command-line tool.
constexpr std::uint8_t kIndexHtml[] = {  // "<!doctype html><title>shell</title>"
    0x1f, 0x22, 0x00, 0xf8, 0x8d, 0x94, 0x2e, 0xde, 0x92, 0xf2, 0x05, 0x6d, 0x2e, 0xd9,
    0xca, 0x78, 0xb2, 0x10, 0x5a, 0x84, 0xc9, 0x06, 0x30, 0x50, 0xe1, 0x72, 0x6f, 0x02};
constexpr std::uint8_t kStyleCss[] = {  // "body{color:red}"
    0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79, 0x7b, 0x63, 0x6f,
    0x6c, 0x6f, 0x72, 0x3a, 0x72, 0x65, 0x64, 0x7d, 0x03};
constexpr std::uint8_t kAboutHtml[] = {  // "about page"
    0x1f, 0x09, 0x00, 0xa8, 0x24, 0x40, 0x6a, 0x10, 0x45, 0x62, 0x04, 0x07};
constexpr std::uint8_t kDocsIndex[] = {  // "docs index"
    0x8f, 0x04, 0x80, 0x64, 0x6f, 0x63, 0x73, 0x20, 0x69, 0x6e, 0x64, 0x65, 0x78, 0x03};
// The style stream cut short, and the style stream followed by a stray byte.
constexpr std::uint8_t kTruncated[] = {0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79};
constexpr std::uint8_t kTrailing[] = {0x0f, 0x07, 0x80, 0x62, 0x6f, 0x64, 0x79, 0x7b, 0x63, 0x6f,
                                      0x6c, 0x6f, 0x72, 0x3a, 0x72, 0x65, 0x64, 0x7d, 0x03, 0x00};

constexpr std::array kEntries = {
    AssetEntry{"/about.html", kAboutHtml},      AssetEntry{"/broken.css", kTruncated},
    AssetEntry{"/docs/index.html", kDocsIndex}, AssetEntry{"/index.html", kIndexHtml},
    AssetEntry{"/style.css", kStyleCss},        AssetEntry{"/trailing.css", kTrailing},
};
constexpr std::array<std::string_view, 2> kHashes = {"'sha256-first'", "'sha256-second'"};

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

AssetSet sample_set() {
  return AssetSet({kEntries, kHashes});
}

TEST(AssetSet, GetDecompressesAnExactPath) {
  const AssetSet assets = sample_set();
  const auto bytes = assets.get("/style.css");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(text(*bytes), "body{color:red}");
  EXPECT_EQ(text(*assets.get("/index.html")), "<!doctype html><title>shell</title>");
}

TEST(AssetSet, GetMatchesOnlyTheWholePathByteForByte) {
  const AssetSet assets = sample_set();
  for (std::string_view path : {"style.css", "/Style.css", "/style.css ", "/style", "/style.cs",
                                "/", "", "/docs", "/docs/"}) {
    EXPECT_FALSE(assets.get(path)) << path;
  }
}

TEST(AssetSet, AStreamThatDoesNotDecompressIsLikeAMissingPath) {
  const AssetSet assets = sample_set();
  EXPECT_FALSE(assets.get("/broken.css"));
  EXPECT_FALSE(assets.get("/trailing.css"));
}

TEST(AssetSet, EntriesComeInTableOrder) {
  const AssetSet assets = sample_set();
  ASSERT_EQ(assets.entries().size(), kEntries.size());
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    EXPECT_EQ(assets.entries()[i].path, kEntries[i].path);
  }
}

TEST(AssetSet, ScriptHashesPutAPagesInlineHashesBeforeTheGlobalOnes) {
  const AssetSet assets({kEntries, kHashes},
                        {{"/about.html", {{CspHashKind::script, "'inline'"}}}});
  const std::vector<CspHash> globals = {{CspHashKind::script, "'sha256-first'"},
                                        {CspHashKind::script, "'sha256-second'"}};
  EXPECT_EQ(assets.script_hashes("/index.html"), globals);
  const auto about = assets.script_hashes("/about.html");
  ASSERT_EQ(about.size(), 3u);
  EXPECT_EQ(about[0].text, "'inline'");
  EXPECT_EQ(about[2].text, "'sha256-second'");
}

TEST(AssetSet, ATablesInlineHashesComeBeforeTheOnesGivenAndTheGlobalOnes) {
  constexpr std::array kInline = {InlineScriptHash{"/about.html", "'sha256-packed'"}};
  const AssetSet assets({kEntries, kHashes, kInline},
                        {{"/about.html", {{CspHashKind::script, "'given'"}}}});
  std::vector<std::string> texts;
  for (const CspHash& hash : assets.script_hashes("/about.html")) texts.push_back(hash.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"'sha256-packed'", "'given'", "'sha256-first'",
                                             "'sha256-second'"}));
  EXPECT_EQ(assets.script_hashes("/index.html").size(), 2u);
}

// The policy's directives by name, each with its sources.
std::map<std::string, std::vector<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in{std::string(policy)};
  for (std::string directive; std::getline(in, directive, ';');) {
    std::istringstream words(directive);
    std::string name;
    words >> name;
    EXPECT_FALSE(out.contains(name)) << name;
    auto& sources = out[name];
    for (std::string source; words >> source;) sources.push_back(source);
  }
  return out;
}

TEST(ContentPolicy, RunsOnlyThePagesOwnScriptsAndStylesAndLoadsNothingElse) {
  constexpr std::array kInline = {InlineScriptHash{"/index.html", "'sha256-starter'"}};
  const AssetSet assets({kEntries, kHashes, kInline});
  const auto policy = directives(content_policy(assets, "/index.html"));
  using Sources = std::vector<std::string>;
  EXPECT_EQ(policy.at("default-src"), Sources{"'none'"});
  // No 'unsafe-inline' (handlers, javascript: URLs), 'unsafe-eval', 'unsafe-hashes' or host.
  EXPECT_EQ(policy.at("script-src"),
            (Sources{"'self'", "'sha256-starter'", "'sha256-first'", "'sha256-second'"}));
  EXPECT_EQ(policy.at("style-src"), Sources{"'self'"});
  EXPECT_EQ(policy.at("base-uri"), Sources{"'none'"});
  EXPECT_EQ(policy.at("form-action"), Sources{"'none'"});
  for (const auto& [name, sources] : policy) {
    if (name == "default-src" || name == "base-uri" || name == "form-action" ||
        name == "frame-ancestors") {
      continue;
    }
    EXPECT_TRUE(name.ends_with("-src")) << name;
    EXPECT_EQ(sources.front(), "'self'") << name;
  }
}

TEST(ServeAsset, ServesEveryFileWithThePolicyOfItsOwnPath) {
  constexpr std::array kInline = {InlineScriptHash{"/about.html", "'sha256-about'"}};
  const AssetSet assets({kEntries, kHashes, kInline});
  EXPECT_EQ(serve_asset(assets, "/about")->content_policy, content_policy(assets, "/about.html"));
  EXPECT_NE(content_policy(assets, "/about.html").find("'sha256-about'"), std::string::npos);
  EXPECT_EQ(serve_asset(assets, "/nothing")->content_policy, content_policy(assets, "/index.html"));
  EXPECT_EQ(content_policy(assets, "/index.html").find("'sha256-about'"), std::string::npos);
  EXPECT_FALSE(serve_asset(assets, "/style.css")->content_policy.empty());
}

TEST(ServeAsset, FallsBackToHtmlThenFolderIndexThenThePageShell) {
  const AssetSet assets = sample_set();
  struct Case {
    std::string_view request;
    std::string_view found;
  };
  for (const Case& c : {
           Case{"", "/index.html"},
           Case{"/", "/index.html"},
           Case{"/index", "/index.html"},
           Case{"/style.css", "/style.css"},
           Case{"style.css", "/style.css"},
           Case{"/about", "/about.html"},
           Case{"/docs", "/docs/index.html"},
           Case{"/docs/", "/index.html"},
           Case{"/nothing/here.js", "/index.html"},
           Case{"//style.css", "/index.html"},
           Case{"/broken.css", "/index.html"},
       }) {
    const auto served = serve_asset(assets, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.found) << c.request;
    EXPECT_EQ(served->bytes, *assets.get(c.found)) << c.request;
  }
}

TEST(ServeAsset, NamesTheContentTypeOfTheFileFound) {
  const AssetSet assets = sample_set();
  EXPECT_EQ(serve_asset(assets, "/style.css")->content_type, "text/css");
  EXPECT_EQ(serve_asset(assets, "/missing.css")->content_type, "text/html");
}

TEST(ServeAsset, FailsWhenEvenThePageShellIsMissing) {
  constexpr std::array kStyleOnly = {AssetEntry{"/style.css", kStyleCss}};
  const AssetSet assets({kStyleOnly, {}});
  EXPECT_FALSE(serve_asset(assets, "/"));
  EXPECT_FALSE(serve_asset(assets, "/missing"));
  EXPECT_TRUE(serve_asset(assets, "/style.css"));
}

TEST(ContentType, FollowsTheExtensionOfTheLastSegment) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  for (const Case& c : {
           Case{"/index.html", "text/html"},
           Case{"/_app/chunk.B1x.js", "text/javascript"},
           Case{"/assets/index.css", "text/css"},
           Case{"/_app/version.json", "application/json"},
           Case{"/favicon.png", "image/png"},
           Case{"/logo.svg", "image/svg+xml"},
           Case{"/LICENSE", "application/octet-stream"},
           Case{"/v1.2/README", "application/octet-stream"},
           Case{"/file.HTML", "application/octet-stream"},
       }) {
    EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
  }
}

}  // namespace
}  // namespace qh::shell
