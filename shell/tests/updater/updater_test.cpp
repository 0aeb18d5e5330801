#include "shell/src/updater/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "core/src/json/parse.h"
#include "core/src/json/writer.h"
#include "harness/https_fixture.h"

namespace qh::shell {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::SigningKey;
using testing::TempFolder;
using testing::TestAuthority;
using testing::UpdateServer;
using testing::write_file;

std::string json_text(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// Versions made from the one the build was configured with, so that a version bump changes no
// test. The configuration allows only MAJOR.MINOR.PATCH.
SemVer running_version() {
  const auto running = parse_semver(kRunningVersion);
  EXPECT_TRUE(running && running->pre_release.empty() && running->build.empty()) << kRunningVersion;
  return running.value_or(SemVer{});
}

std::string version_text(std::uint64_t major, std::uint64_t minor, std::uint64_t patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// A release above the running one.
std::string newer_version() {
  return version_text(running_version().major + 1, 0, 0);
}

// Offers an update must not be taken for: the running version, its pre-release, the same
// version built again, and the release before it.
std::vector<std::string> versions_not_newer() {
  const SemVer v = running_version();
  const std::string running(kRunningVersion);
  std::vector<std::string> list = {running, running + "-rc.1", running + "+rebuilt"};
  if (v.patch > 0) {
    list.push_back(version_text(v.major, v.minor, v.patch - 1));
  } else if (v.minor > 0) {
    list.push_back(version_text(v.major, v.minor - 1, 9));
  } else if (v.major > 0) {
    list.push_back(version_text(v.major - 1, 9, 9));
  }
  return list;
}

std::size_t entries_in(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new TempFolder();
    authority_ = new TestAuthority(shared_->path());
    key_ = new SigningKey(shared_->path(), "release");
    other_key_ = new SigningKey(shared_->path(), "other");
  }
  static void TearDownTestSuite() {
    delete other_key_;
    delete key_;
    delete authority_;
    delete shared_;
  }

  void SetUp() override {
    std::filesystem::create_directory(install_dir);
    write_file(target, "old program");
    ::chmod(target.c_str(), 0755);
    write_file(package, package_bytes);
    write_file(other_file, "another file");
  }

  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoints = {server.url("/latest.json")};
    auto key = parse_minisign_public_key(key_->pubkey());
    EXPECT_TRUE(key) << key.error();
    if (key) c.key = *key;
    c.ca_file = authority_->ca_file.string();
    c.target = target;
    // Short enough for the stalling servers, long enough for a loaded test machine.
    c.check_limit = 5s;
    c.download_head_limit = 5s;
    c.download_body_limit = 3s;
    c.download_stall_limit = 2s;
    c.max_manifest_bytes = 64 << 10;
    c.max_package_bytes = 4 << 20;
    return c;
  }

  // A manifest offering `version` for linux-x86_64 at /package.
  std::string manifest(std::string_view version, const std::string& signature) const {
    return R"({"version":)" + json_text(version) +
           R"(,"notes":"Neue Funktionen","pub_date":"2026-12-01T10:00:00Z","platforms":{"linux-x86_64":{"url":)" +
           json_text(server.url("/package")) + R"(,"signature":)" + json_text(signature) + "}}}";
  }

  // Routes /latest.json to the manifest and /package to `package_route`.
  void serve(const std::string& manifest_json, const std::string& package_route) const {
    server.routes(R"({"/latest.json":{"body":)" + json_text(manifest_json) + R"(},"/package":)" +
                  package_route + "}");
  }
  std::string package_file_route(std::string_view extra = "") const {
    return R"({"file":)" + json_text(package.string()) + std::string(extra) + "}";
  }

  static inline TempFolder* shared_ = nullptr;
  static inline TestAuthority* authority_ = nullptr;
  static inline SigningKey* key_ = nullptr;
  static inline SigningKey* other_key_ = nullptr;

  TempFolder folder;
  std::filesystem::path install_dir = folder.path() / "bin";
  std::filesystem::path target = install_dir / "quillhaven";
  std::filesystem::path package = folder.path() / "quillhaven-0.3.0";
  std::filesystem::path other_file = folder.path() / "other";
  std::string package_bytes = std::string(200'000, 'N') + "new program";
  UpdateServer server{*authority_, folder.path() / "routes.json"};
};

TEST_F(UpdaterTest, AnOfferedUpdateIsDownloadedVerifiedAndInstalled) {
  serve(manifest(newer_version(), key_->sign(package)), package_file_route());
  Updater updater(config());

  const auto record = updater.check();
  ASSERT_TRUE(record) << record.error();
  const auto parsed = json::parse_value(*record);
  ASSERT_TRUE(parsed);
  ASSERT_NE(parsed->find("rid"), nullptr);
  EXPECT_EQ(parsed->find("version")->as_string(), newer_version());
  EXPECT_EQ(parsed->find("currentVersion")->as_string(), kRunningVersion);
  EXPECT_EQ(parsed->find("notes")->as_string(), "Neue Funktionen");
  EXPECT_EQ(parsed->find("date")->as_string(), "2026-12-01T10:00:00Z");

  std::vector<DownloadEvent> events;
  const auto rid = static_cast<std::uint32_t>(parsed->find("rid")->as_uint());
  const auto done = updater.download_and_install(
      rid, [&](const DownloadEvent& event) { events.push_back(event); });
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(target), package_bytes);
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
  EXPECT_EQ(events.front().length, package_bytes.size());
  EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
    received += events[i].length.value_or(0);
  }
  EXPECT_EQ(received, package_bytes.size());
}

TEST_F(UpdaterTest, DownloadThenInstallAsTwoSteps) {
  serve(manifest(newer_version(), key_->sign(package, /*legacy=*/true)), package_file_route());
  Updater updater(config());
  ASSERT_TRUE(updater.check());
  EXPECT_FALSE(updater.install(1));                                // nothing downloaded yet
  EXPECT_FALSE(updater.download(2, [](const DownloadEvent&) {}));  // no such update
  ASSERT_TRUE(updater.download(1, [](const DownloadEvent&) {}));
  EXPECT_EQ(read_file(target), "old program");
  ASSERT_TRUE(updater.install(1));
  EXPECT_EQ(read_file(target), package_bytes);
}

TEST_F(UpdaterTest, ChecksThatOfferNothing) {
  const std::string signature = key_->sign(package);
  for (const std::string& version : versions_not_newer()) {
    serve(manifest(version, signature), package_file_route());
    const auto record = Updater(config()).check();
    ASSERT_TRUE(record) << version << ": " << record.error();
    EXPECT_EQ(*record, "null") << version;
  }
  server.routes(R"({"/latest.json":{"status":204}})");
  const auto none = Updater(config()).check();
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(*none, "null");
}

TEST_F(UpdaterTest, ChecksThatFail) {
  const struct {
    std::string routes;
    std::string error;
  } cases[] = {
      {R"({"/latest.json":{"status":404}})", "the update server answered 404 Not Found"},
      {R"({"/latest.json":{"status":500}})",
       "the update server answered 500 Internal Server Error"},
      {R"({"/latest.json":{"body":"<html>"}})", "the update manifest is not valid: it is not JSON"},
      {R"({"/latest.json":{"body":"{\"version\":\"0.3.0\",\"platforms\":{\"windows-x86_64\":{\"url\":\"u\",\"signature\":\"s\"}}}"}})",
       "the update 0.3.0 has no package for linux-x86_64"},
      // A manifest of gigabytes, with and without an announced length.
      {R"({"/latest.json":{"endless":true}})", "the update manifest is larger than 65536 bytes"},
      {R"({"/latest.json":{"body":"{}","announce":3000000000,"cut":2}})",
       "the update manifest is larger than 65536 bytes"},
      {R"({"/latest.json":{"stall":"head"}})", "error sending request for url"},
      {R"({"/latest.json":{"body":"{}","announce":100,"stall":"body"}})",
       "error decoding response body"},
  };
  for (const auto& c : cases) {
    server.routes(c.routes);
    const auto record = Updater(config()).check();
    ASSERT_FALSE(record) << c.routes;
    EXPECT_NE(record.error().find(c.error), std::string::npos)
        << c.routes << ": " << record.error();
  }
}

TEST_F(UpdaterTest, RefusesAnEndpointOrPackageOverPlainHttp) {
  UpdaterConfig plain = config();
  plain.endpoints = {"http://127.0.0.1:9/latest.json"};
  const auto refused = Updater(plain).check();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "builder error");

  std::string offer = manifest(newer_version(), key_->sign(package));
  offer.replace(offer.find("https://"), 8, "http://");
  serve(offer, package_file_route());
  Updater updater(config());
  ASSERT_TRUE(updater.check());
  const auto download = updater.download_and_install(1, [](const DownloadEvent&) {});
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error(), "builder error");
  EXPECT_EQ(read_file(target), "old program");
}

std::string redirect_route(int status, const std::string& location) {
  return R"({"status":)" + std::to_string(status) + R"(,"location":)" + json_text(location) + "}";
}

// Release hosts hand their files on to a storage host on another origin: the manifest and the
// package follow there, and the package is still installed only when its signature verifies.
TEST_F(UpdaterTest, TheManifestAndThePackageFollowARedirectToAStorageHost) {
  UpdateServer storage(*authority_, folder.path() / "storage-routes.json");
  const struct {
    int status;
    std::string signature;
    std::string error;  // empty: installed
  } cases[] = {
      {302, key_->sign(package), ""},
      {307, key_->sign(package), ""},
      {302, key_->sign(other_file), "the update's signature does not match the downloaded file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.error);
    write_file(target, "old program");
    server.routes(R"({"/latest.json":)" +
                  redirect_route(c.status, storage.url("/releases/latest.json")) +
                  R"(,"/package":)" + redirect_route(c.status, storage.url("/blobs/7")) + "}");
    storage.routes(R"({"/releases/latest.json":{"body":)" +
                   json_text(manifest(newer_version(), c.signature)) + R"(},"/blobs/7":)" +
                   package_file_route() + "}");
    Updater updater(config());
    const auto record = updater.check();
    ASSERT_TRUE(record) << record.error();
    const auto parsed = json::parse_value(*record);
    ASSERT_TRUE(parsed && parsed->find("version")) << *record;
    EXPECT_EQ(parsed->find("version")->as_string(), newer_version());

    const auto done = updater.download_and_install(1, [](const DownloadEvent&) {});
    if (c.error.empty()) {
      ASSERT_TRUE(done) << done.error();
      EXPECT_EQ(read_file(target), package_bytes);
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), c.error);
      EXPECT_EQ(read_file(target), "old program");
    }
  }
}

// A redirect never takes the manifest or the package out of https, not even to the same host.
TEST_F(UpdaterTest, ARedirectToPlainHttpIsRefused) {
  const auto in_the_clear = [&](std::string_view path) {
    return "http://" + server.url(path).substr(std::strlen("https://"));
  };
  server.routes(R"({"/latest.json":)" + redirect_route(302, in_the_clear("/latest.json")) + "}");
  const auto check = Updater(config()).check();
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error(), "error following redirect for url (" + server.url("/latest.json") + ")");

  serve(manifest(newer_version(), key_->sign(package)),
        redirect_route(307, in_the_clear("/package")));
  Updater updater(config());
  ASSERT_TRUE(updater.check());
  const auto download = updater.download_and_install(1, [](const DownloadEvent&) {});
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error(), "error following redirect for url (" + server.url("/package") + ")");
  EXPECT_EQ(read_file(target), "old program");
}

// However the download goes wrong, the installed program stays as it was and nothing else is
// left in its folder.
TEST_F(UpdaterTest, AFailedDownloadLeavesTheProgramAsItWas) {
  const std::string good = key_->sign(package);
  const auto size = std::to_string(package_bytes.size());
  const struct {
    std::string signature;
    std::string package_route;
    std::string error;
  } cases[] = {
      {key_->sign(other_file), package_file_route(),
       "the update's signature does not match the downloaded file"},
      {other_key_->sign(package), package_file_route(), "the update is signed with another key"},
      {"bm90IGEgc2lnbmF0dXJl", package_file_route(), "the update's signature is unusable"},
      {good, package_file_route(R"(,"cut":1000)"), "request or response body error"},
      {good, package_file_route(R"(,"announce":1000)"),
       "the update's signature does not match the downloaded file"},
      {good, R"({"endless":true})", "the update is larger than 4194304 bytes"},
      {good, R"({"body":"x","announce":5000000000})", "the update is larger than 4194304 bytes"},
      {good, package_file_route(R"(,"stall":"body")"),
       "the download stalled: no data for 2 seconds"},
      {good, R"({"status":404})", "the update server answered 404 Not Found"},
  };
  for (const auto& c : cases) {
    serve(manifest(newer_version(), c.signature), c.package_route);
    Updater updater(config());
    ASSERT_TRUE(updater.check()) << c.package_route;
    bool finished = false;
    const auto done = updater.download_and_install(1, [&](const DownloadEvent& event) {
      finished = finished || event.kind == DownloadEvent::Kind::Finished;
    });
    ASSERT_FALSE(done) << c.package_route;
    EXPECT_NE(done.error().find(c.error), std::string::npos)
        << c.package_route << ": " << done.error();
    EXPECT_FALSE(finished) << c.package_route;
    EXPECT_EQ(read_file(target), "old program") << c.package_route;
    EXPECT_EQ(entries_in(install_dir), 1u) << c.package_route;
  }
}

// The stall bound is a bound on silence, not on the whole download.
TEST_F(UpdaterTest, ASlowButMovingDownloadCompletes) {
  serve(manifest(newer_version(), key_->sign(package)),
        package_file_route(R"(,"drip":{"pieces":8,"pause":250})"));
  Updater updater(config());
  ASSERT_TRUE(updater.check());
  const auto done = updater.download_and_install(1, [](const DownloadEvent&) {});
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(target), package_bytes);
}

TEST(DownloadEvents, HaveTheFormThePageReads) {
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::Started, 1000}),
            R"({"event":"Started","data":{"contentLength":1000}})");
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::Started, std::nullopt}),
            R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::Progress, 333}),
            R"({"event":"Progress","data":{"chunkLength":333}})");
  EXPECT_EQ(download_event_json({DownloadEvent::Kind::Finished, std::nullopt}),
            R"({"event":"Finished"})");
}

}  // namespace
}  // namespace qh::shell
