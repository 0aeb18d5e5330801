#include "app/src/sync/session_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "app/src/sync/session_json.h"
#include "app/src/sync/token_seal.h"
#include "app/tests/sync/fake_key_stores.h"
#include "harness/fake_random.h"
#include "harness/temp_folder.h"

namespace qh::sync {
namespace {

using testing::CountingRandom;
using testing::MemoryKeyStore;
using testing::TempFolder;
using testing::UnreachableKeyStore;

const Session kSession{
    "sub-1", "Ann Example", "access-token-value-123", "refresh-token-value-456", 1700000570, 17};

class SessionStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder_.path() / "sync_session.json"; }
  std::string file_text() const {
    std::ifstream in(file(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_file(const std::string& text) const {
    std::ofstream(file(), std::ios::binary) << text;
  }
  // The members of the file as stored, tokens in their stored text form.
  Session stored() const {
    auto session = session_from_json(file_text());
    EXPECT_TRUE(session) << session.error().display();
    return session ? *session : Session{};
  }

  TempFolder folder_;
  const std::filesystem::path& data_folder_ = folder_.path();
  MemoryKeyStore keys_;
  SessionStore store_{keys_, sys::system_random()};
};

TEST_F(SessionStoreTest, NoFileMeansNoSessionAndNothingToDo) {
  const std::filesystem::path fresh = folder_.path() / "new" / "data";
  EXPECT_EQ(store_.load(fresh), std::nullopt);
  // Even reading creates the data folder.
  EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "new" / "data"));
  EXPECT_TRUE(store_.remove(fresh));
  EXPECT_TRUE(store_.set_last_revision(fresh, 9));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "new" / "data" / "sync_session.json"));
  EXPECT_EQ(keys_.stores(), 0);
}

TEST_F(SessionStoreTest, SavedSessionReadsBackWithTokensProtected) {
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  EXPECT_EQ(store_.load(data_folder_), kSession);

  const std::string text = file_text();
  EXPECT_EQ(text.find(kSession.access_token), std::string::npos);
  EXPECT_EQ(text.find(kSession.refresh_token), std::string::npos);
  const Session on_disk = stored();
  EXPECT_TRUE(is_protected_token(on_disk.access_token));
  EXPECT_TRUE(is_protected_token(on_disk.refresh_token));
  EXPECT_EQ(on_disk.sub, kSession.sub);
  EXPECT_EQ(on_disk.name, kSession.name);
  EXPECT_EQ(on_disk.expires_at, kSession.expires_at);
  EXPECT_EQ(on_disk.last_revision, kSession.last_revision);
  EXPECT_EQ(session_to_json(on_disk), text);  // compact, six members in order, nothing after

  struct stat info{};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(SessionStoreTest, KeyIsMadeOnceAndReused) {
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  EXPECT_EQ(keys_.stores(), 1);
  EXPECT_EQ(store_.load(data_folder_), kSession);
}

TEST_F(SessionStoreTest, EmptyRefreshTokenStaysEmpty) {
  Session session = kSession;
  session.refresh_token.clear();
  ASSERT_TRUE(store_.save(data_folder_, session));
  EXPECT_EQ(stored().refresh_token, "");
  EXPECT_EQ(store_.load(data_folder_), session);
}

TEST_F(SessionStoreTest, PlainTokensAreProtectedOnTheNextSaveAndExtraMembersGo) {
  write_file(
      R"({"sub":"u1","name":"Ann","access_token":"plain-at","refresh_token":"plain-rt","expires_at":-5,"device":"x"})");
  auto loaded = store_.load(data_folder_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, (Session{"u1", "Ann", "plain-at", "plain-rt", -5, 0}));

  ASSERT_TRUE(store_.save(data_folder_, *loaded));
  const std::string text = file_text();
  EXPECT_EQ(text.find("plain-at"), std::string::npos);
  EXPECT_EQ(text.find("plain-rt"), std::string::npos);
  EXPECT_EQ(text.find("device"), std::string::npos);
  EXPECT_EQ(store_.load(data_folder_), loaded);
}

TEST_F(SessionStoreTest, ProtectedTokenThatDoesNotOpenMakesTheFileUnreadable) {
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  const Session good = stored();
  const SessionKey other = testing::key_filled_with(0x5a);

  struct Case {
    const char* label;
    Session on_disk;
  };
  Session under_other_key = good;
  const auto other_sealed = seal_token(other, "refresh_token", "rt", sys::system_random());
  ASSERT_TRUE(other_sealed);
  under_other_key.refresh_token = *other_sealed;
  Session swapped = good;
  std::swap(swapped.access_token, swapped.refresh_token);
  Session tampered = good;
  char& inside = tampered.access_token[kProtectedTokenMarker.size() + 40];
  inside = inside == 'A' ? 'B' : 'A';
  Session bad_base64 = good;
  bad_base64.access_token = std::string(kProtectedTokenMarker) + "%%%";
  for (const auto& c : {Case{"sealed under another key", under_other_key},
                        Case{"tokens swapped between members", swapped},
                        Case{"ciphertext changed", tampered}, Case{"not Base64", bad_base64}}) {
    write_file(session_to_json(c.on_disk));
    EXPECT_EQ(store_.load(data_folder_), std::nullopt) << c.label;
  }

  write_file(session_to_json(good));
  EXPECT_EQ(store_.load(data_folder_), kSession);  // the unchanged file still reads
  keys_.forget();
  EXPECT_EQ(store_.load(data_folder_), std::nullopt) << "key gone from the key store";
  UnreachableKeyStore unreachable;
  EXPECT_EQ(SessionStore(unreachable, sys::system_random()).load(data_folder_), std::nullopt);
}

TEST_F(SessionStoreTest, UnreachableKeyStoreFailsTheSaveWithItsTextAndWritesNothing) {
  write_file("previous");
  UnreachableKeyStore unreachable;
  auto saved = SessionStore(unreachable, sys::system_random()).save(data_folder_, kSession);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), UnreachableKeyStore::kText);
  EXPECT_EQ(file_text(), "previous");
}

TEST_F(SessionStoreTest, FailingRandomSourceFailsTheSave) {
  CountingRandom random(0);  // every draw fails
  auto saved = SessionStore(keys_, random).save(data_folder_, kSession);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Zufallsquelle nicht verfügbar");
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(keys_.stores(), 0);  // no key made from a source that failed
}

TEST_F(SessionStoreTest, FileSystemFailuresGiveTheSystemText) {
  std::filesystem::create_directory(file());
  auto saved = store_.save(data_folder_, kSession);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
  auto removed = store_.remove(data_folder_);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), "Is a directory (os error 21)");

  std::ofstream(folder_.path() / "plain") << "x";
  const std::filesystem::path blocked = folder_.path() / "plain" / "d";
  auto blocked_save = store_.save(blocked, kSession);
  ASSERT_FALSE(blocked_save);
  EXPECT_EQ(blocked_save.error(), "Not a directory (os error 20)");
  EXPECT_EQ(store_.load(blocked), std::nullopt);
}

TEST_F(SessionStoreTest, ASessionFileThatIsALinkIsWrittenThrough) {
  TempFolder elsewhere;
  const auto target = elsewhere.path() / "sync_session.json";
  std::filesystem::create_symlink(target, file());
  write_file("{}");
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(store_.load(data_folder_), kSession);
  EXPECT_EQ(testing::names_in(elsewhere.path()), std::vector<std::string>{"sync_session.json"});
}

TEST_F(SessionStoreTest, RemoveDeletesTheFile) {
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  ASSERT_TRUE(store_.remove(data_folder_));
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(store_.load(data_folder_), std::nullopt);
  EXPECT_TRUE(store_.remove(data_folder_));
}

TEST_F(SessionStoreTest, SetLastRevisionChangesOnlyTheRevision) {
  ASSERT_TRUE(store_.save(data_folder_, kSession));
  ASSERT_TRUE(store_.set_last_revision(data_folder_, 18446744073709551615u));
  Session expected = kSession;
  expected.last_revision = 18446744073709551615u;
  EXPECT_EQ(store_.load(data_folder_), expected);
}

TEST_F(SessionStoreTest, SetLastRevisionOnAnUnreadableFileWritesNothing) {
  write_file("{broken");
  ASSERT_TRUE(store_.set_last_revision(data_folder_, 4));
  EXPECT_EQ(file_text(), "{broken");
}

TEST_F(SessionStoreTest, SetLastRevisionPassesTheSaveErrorOn) {
  write_file(session_to_json(kSession));  // plain tokens: readable without a key
  UnreachableKeyStore unreachable;
  auto set = SessionStore(unreachable, sys::system_random()).set_last_revision(data_folder_, 4);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), UnreachableKeyStore::kText);
  EXPECT_EQ(file_text(), session_to_json(kSession));
}

// Every load-change-save runs under one lock: concurrent updates lose nothing, and an update
// after a removal writes nothing.
TEST_F(SessionStoreTest, ConcurrentUpdatesAreSerialised) {
  Session start = kSession;
  start.last_revision = 0;
  ASSERT_TRUE(store_.save(data_folder_, start));
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own store object, as each command builds its own.
      const SessionStore store(keys_, sys::system_random());
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(store.update(data_folder_, [](Session& s) { return ++s.last_revision > 0; }));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto loaded = store_.load(data_folder_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->last_revision, std::uint64_t{kThreads * kRounds});
  EXPECT_EQ(keys_.stores(), 1);

  ASSERT_TRUE(store_.remove(data_folder_));
  auto after = store_.update(data_folder_, [](Session& s) { return ++s.last_revision > 0; });
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace qh::sync
