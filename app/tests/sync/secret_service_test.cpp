// Against the real Secret Service: the test command runs these inside a private D-Bus session
// with an unlocked keyring (scripts/with-keyring.sh).
#include "app/src/sync/secret_service.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sodium.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "app/src/sync/session_store.h"
#include "core/src/text/base64.h"
#include "harness/temp_folder.h"

namespace qh::sync {
namespace {

using testing::TempFolder;

// A schema of its own for every test, so that tests sharing the keyring do not meet.
std::string fresh_identifier() {
  std::uint8_t noise[8];
  randombytes_buf(noise, sizeof noise);
  std::string id = "app.quillhaven.test";
  for (std::uint8_t b : noise) id += "0123456789abcdef"[b & 0xf];
  return id;
}

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run the tests inside scripts/with-keyring.sh";
  }
};

// What the keyring holds under the store's schema, read past our own code.
std::optional<std::string> raw_item(const std::string& schema_name) {
  SecretSchema schema{};
  schema.name = schema_name.c_str();
  schema.attributes[0] = {kSessionKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(&schema, nullptr, &error, kSessionKeyAttribute,
                                             kSessionKeyPurpose, nullptr);
  EXPECT_EQ(error, nullptr) << error->message;
  if (!value) return std::nullopt;
  std::string text(value);
  secret_password_free(value);
  return text;
}

TEST_F(SecretServiceTest, StoresTheKeyAsBase64UnderItsSchema) {
  SecretServiceKeyStore keys(fresh_identifier());
  auto none = keys.find();
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);

  SessionKey key;
  randombytes_buf(key.bytes().data(), key.bytes().size());
  ASSERT_TRUE(keys.store(key));
  auto found = keys.find();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_TRUE(std::equal(key.bytes().begin(), key.bytes().end(), (*found)->bytes().begin()));

  auto raw = raw_item(keys.schema_name());
  ASSERT_TRUE(raw);
  auto decoded = text::decode_base64(*raw);
  ASSERT_TRUE(decoded) << *raw;
  ASSERT_EQ(decoded->size(), 32u);
  EXPECT_TRUE(std::equal(key.bytes().begin(), key.bytes().end(), decoded->begin()));
}

TEST_F(SecretServiceTest, ProgramStoreRoundTripsThroughTheKeyring) {
  TempFolder folder;
  const std::string identifier = fresh_identifier();
  const auto store = program_session_store(identifier);
  const Session session{"sub-1", "Ann", "access-secret-abc", "refresh-secret-def", 99, 3};
  ASSERT_TRUE(store->save(folder.path(), session));
  EXPECT_EQ(store->load(folder.path()), session);

  std::ifstream in(folder.path() / "sync_session.json");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.find("access-secret-abc"), std::string::npos);
  EXPECT_EQ(text.find("refresh-secret-def"), std::string::npos);
  EXPECT_TRUE(raw_item(identifier + ".session-key"));

  ASSERT_TRUE(store->set_last_revision(folder.path(), 4));
  auto loaded = store->load(folder.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->last_revision, 4u);
  EXPECT_EQ(loaded->access_token, session.access_token);

  // Another identifier is another key: the file does not open under it.
  EXPECT_EQ(program_session_store(fresh_identifier())->load(folder.path()), std::nullopt);

  ASSERT_TRUE(store->remove(folder.path()));
  EXPECT_EQ(store->load(folder.path()), std::nullopt);
}

// Programs of one user that save their first session at the same moment all end up with the
// one key in the keyring: each of their files opens afterwards.
TEST_F(SecretServiceTest, ProgramsSavingTheirFirstSessionAtOnceShareOneKey) {
  constexpr int kPrograms = 8;
  const std::string identifier = fresh_identifier();
  TempFolder folder;
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kPrograms; ++i) {
    const std::string dir = (folder.path() / std::to_string(i)).string();
    std::string program = QH_SESSION_SAVER;
    std::string ready_fd = std::to_string(ready[1]);
    std::string go_fd = std::to_string(go[0]);
    std::string id = identifier;
    std::string data_dir = dir;
    char* const argv[] = {program.data(),  id.data(),    data_dir.data(),
                          ready_fd.data(), go_fd.data(), nullptr};
    // The go pipe's write end must not stay open in a child, or it would never see the end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, go[1]);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    children.push_back(child);
  }
  ::close(ready[1]);
  ::close(go[0]);
  // Every program is up before any of them goes.
  for (int i = 0; i < kPrograms; ++i) {
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  }
  ::close(ready[0]);
  ::close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto store = program_session_store(identifier);
  for (int i = 0; i < kPrograms; ++i) {
    auto loaded = store->load(folder.path() / std::to_string(i));
    ASSERT_TRUE(loaded) << "program " << i << "'s session no longer opens";
    EXPECT_EQ(loaded->access_token, "access-token");
  }
}

// libsecret keeps its bus connection for the whole process, so the unreachable bus is tried in
// a fresh process: the death test reruns this binary for this one test.
TEST(SecretServiceUnreachable, SaveFailsWithLibsecretsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const auto run = [&] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qh-bus", 1);
    auto saved = program_session_store(fresh_identifier())
                     ->save(folder.path(), Session{"s", "n", "a", "r", 1, 0});
    const bool written = std::filesystem::exists(folder.path() / "sync_session.json");
    std::fprintf(stderr, "[%s]", saved ? "saved" : saved.error().c_str());
    // exit skips the destructors of this frame, so the folder goes first.
    std::filesystem::remove_all(folder.path());
    std::exit(written ? 2 : 0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
              "\\[Could not connect: No such file or directory\\]");
}

}  // namespace
}  // namespace qh::sync
