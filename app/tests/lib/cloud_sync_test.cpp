// sync_now through the dispatcher against the fake account and cloud vault services.
#include <gtest/gtest.h>

#include "app/src/sync/session_store.h"
#include "app/tests/lib/cloud_fixture.h"
#include "core/src/json/parse.h"

namespace qh::app {
namespace {

using testing::CallOutcome;
using testing::CloudHarness;
using testing::file_revision;
using testing::kMasterPassword;
using testing::kMasterPasswordArgs;
using testing::read_file;
using testing::sealed_vault;
using testing::titles_in;
using Titles = std::vector<std::string>;

constexpr std::int64_t kFarFuture = 4'000'000'000;

class CloudSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(c.fakes.running()) << c.fakes.start_error();
    ASSERT_TRUE(c.h.call("create_vault", kMasterPasswordArgs).ok);
  }

  // An open vault holding two notes, signed in with a token the services accept.
  void two_local_notes_signed_in() {
    c.save_note("l-1", "local one");
    c.save_note("l-2", "local two");
    c.sign_in_with_token("tok-live", kFarFuture);
  }

  CallOutcome sync() { return c.h.call("sync_now"); }
  std::string vault_file() const { return read_file(c.h.vault_file()); }

  CloudHarness c;
};

TEST_F(CloudSync, WithoutASessionNothingIsSent) {
  EXPECT_EQ(sync().rejection_text(), "Nicht mit Lumetra angemeldet.");
  EXPECT_TRUE(c.endpoints_requested().empty());
}

TEST_F(CloudSync, ALockedVaultSendsNothing) {
  c.sign_in_with_token("tok-live", kFarFuture);
  ASSERT_TRUE(c.h.call("lock_vault").ok);
  EXPECT_EQ(sync().rejection_text(), "Vault ist gesperrt.");
  EXPECT_TRUE(c.endpoints_requested().empty());
}

TEST_F(CloudSync, FirstUploadSendsTheLocalVaultOneRevisionAboveItsFile) {
  two_local_notes_signed_in();
  const std::string before = vault_file();
  const std::uint64_t file_rev = file_revision(c.h.vault_file());

  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, R"({"revision":1,"item_count":2})");
  EXPECT_EQ(c.endpoints_requested(), (Titles{"meta", "blob_put"}));

  auto stored = c.fakes.stored_vault();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->device, "desktop");
  EXPECT_EQ(titles_in(stored->blob, kMasterPassword), (Titles{"local one", "local two"}));
  EXPECT_EQ(vault_file(), before) << "a first upload leaves the local file alone";
  EXPECT_EQ(c.h.state.open_vault->revision(), file_rev + 1);

  const auto put = c.fakes.requests().back();
  EXPECT_TRUE(put.body.starts_with(R"({"base_revision":0,"blob":")")) << put.body;
  EXPECT_TRUE(put.body.ends_with(R"(","device":"desktop"})")) << put.body;
  EXPECT_EQ(put.header("Content-Type"), std::optional<std::string>("application/json"));
  EXPECT_EQ(put.header("Authorization"), std::optional<std::string>("Bearer [test]"));
  EXPECT_EQ(put.header("User-Agent"), std::nullopt);
  EXPECT_EQ(put.header("Accept"), std::optional<std::string>("*/*"));

  auto status = json::parse_value(c.h.call("sync_status").json);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->find("last_revision")->as_uint(), 1u);
}

TEST_F(CloudSync, MergeBringsTheCloudItemsInAndStoresTheMergedCopy) {
  two_local_notes_signed_in();
  ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 5,
                               sealed_vault(kMasterPassword, {"cloud a", "cloud b", "cloud c"})),
            "");
  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, R"({"revision":6,"item_count":5})");
  const Titles merged{"cloud a", "cloud b", "cloud c", "local one", "local two"};
  EXPECT_EQ(c.titles(), merged);
  auto stored = c.fakes.stored_vault();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->revision, 6u);
  // The local file holds exactly the bytes the service stored, and they open with the password.
  EXPECT_EQ(vault_file(), stored->blob);
  EXPECT_EQ(titles_in(vault_file(), kMasterPassword), merged);
  const auto put = c.fakes.requests().back();
  EXPECT_TRUE(put.body.starts_with(R"({"base_revision":5,)")) << put.body;
  EXPECT_EQ(c.endpoints_requested(), (Titles{"meta", "blob_get", "blob_put"}));
}

TEST_F(CloudSync, ConflictsAreRetriedFromAFreshDownloadUpToFourAttempts) {
  two_local_notes_signed_in();
  ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 2, sealed_vault(kMasterPassword, {"cloud"})),
            "");
  ASSERT_EQ(c.fakes.set_switch("blob_put", R"({"status":409,"times":3})"), "");
  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, R"({"revision":3,"item_count":3})");
  EXPECT_EQ(c.endpoints_requested(), (Titles{"meta", "blob_get", "blob_put", "blob_get", "blob_put",
                                             "blob_get", "blob_put", "blob_get", "blob_put"}));
}

TEST_F(CloudSync, FourConflictsEndTheSyncAndLeaveTheLocalVault) {
  two_local_notes_signed_in();
  ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 2, sealed_vault(kMasterPassword, {"cloud"})),
            "");
  ASSERT_EQ(c.fakes.set_switch("blob_put", R"({"status":409})"), "");
  const std::string before = vault_file();
  EXPECT_EQ(sync().rejection_text(), "Sync-Konflikt — bitte erneut versuchen.");
  const Titles log = c.endpoints_requested();
  EXPECT_EQ(std::count(log.begin(), log.end(), "blob_put"), 4);
  EXPECT_EQ(vault_file(), before);
  EXPECT_EQ(c.titles(), (Titles{"local one", "local two"}));
}

TEST_F(CloudSync, ACloudCopyUnderAnotherPasswordIsLeftAsItWas) {
  two_local_notes_signed_in();
  const std::string foreign = sealed_vault("another password", {"theirs"});
  ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 3, foreign), "");
  EXPECT_EQ(sync().rejection_text(), "Master-Passwort passt nicht zum Cloud-Vault dieses Kontos.");
  EXPECT_EQ(c.fakes.stored_vault()->blob, foreign);
  EXPECT_EQ(c.endpoints_requested(), (Titles{"meta", "blob_get"}));
}

// Each failing reply ends the sync with its text, and the local vault stays as it was.
TEST_F(CloudSync, FailingRepliesEndWithTheirTextAndLeaveTheLocalVault) {
  struct Case {
    const char* endpoint;
    const char* fault;
    bool cloud_copy;
    const char* text;  // "{url}" stands for the vault API's base URL
  };
  const Case cases[] = {
      {"meta", R"({"status":500})", false, "meta (500 Internal Server Error)"},
      {"meta", R"({"status":304})", false, "meta (304 Not Modified)"},
      {"meta", R"({"json":{"exists":"yes","revision":1}})", false, "error decoding response body"},
      {"meta", R"({"redirect":"loop"})", false, "error following redirect for url ({url}/v1/meta)"},
      {"meta", R"({"close":"at_once"})", false, "error sending request for url ({url}/v1/meta)"},
      {"blob_get", R"({"status":404})", true, "Server meldete einen Vault, lieferte aber keinen."},
      {"blob_get", R"({"status":409})", true, "blob get (409 Conflict)"},
      {"blob_get", R"({"body":"{\"blob\":"})", true, "error decoding response body"},
      {"blob_get", R"({"json":{"blob":5,"revision":1}})", true,
       "Master-Passwort passt nicht zum Cloud-Vault dieses Kontos."},
      {"blob_get", R"({"huge_bytes":70000000})", true, "error decoding response body"},
      {"blob_put", R"({"status":599})", false, "blob put (599)"},
      {"blob_put", R"({"status":500})", true, "blob put (500)"},
      {"blob_put", R"({"handle":true,"body":""})", true, "error decoding response body"},
  };
  two_local_notes_signed_in();
  const std::string cloud = sealed_vault(kMasterPassword, {"cloud"});
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.endpoint) + " " + k.fault);
    ASSERT_EQ(c.fakes.reset(), "");
    ASSERT_EQ(c.fakes.accept_token("tok-live"), "");
    if (k.cloud_copy) {
      ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 1, cloud), "");
    }
    ASSERT_EQ(c.fakes.set_switch(k.endpoint, k.fault), "");
    const std::string before = vault_file();
    std::string text = k.text;
    if (auto at = text.find("{url}"); at != std::string::npos) {
      text.replace(at, 5, c.fakes.vault_base_url());
    }
    EXPECT_EQ(sync().rejection_text(), text);
    EXPECT_EQ(vault_file(), before);
    EXPECT_EQ(c.titles(), (Titles{"local one", "local two"}));
  }
}

TEST_F(CloudSync, AnExpiredTokenIsRefreshedOnceAndTheNewTokensAreKept) {
  c.save_note("l-1", "local one");
  const auto issued = c.issue_tokens();
  ASSERT_FALSE(issued.refresh_token.empty());
  ASSERT_EQ(c.fakes.clear_log(), "");
  // Expired at this very second: the clock of the harness stands at expires_at.
  const std::int64_t now = static_cast<std::int64_t>(c.h.clock.now());
  c.write_session_file(R"({"sub":"lumetra-user-1","name":"Testnutzerin","access_token":"stale",)"
                       R"("refresh_token":")" +
                       issued.refresh_token + R"(","expires_at":)" + std::to_string(now) +
                       R"(,"last_revision":0})");
  auto out = sync();
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(c.endpoints_requested(), (Titles{"token", "meta", "blob_put"}));
  const auto refresh = c.fakes.requests().front();
  EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=" + issued.refresh_token +
                              "&client_id=quillhaven");
  EXPECT_EQ(refresh.header("Authorization"), std::nullopt);

  auto session = c.h.services.sessions->load(c.h.data_dir());
  ASSERT_TRUE(session);
  EXPECT_NE(session->access_token, "stale");
  EXPECT_NE(session->refresh_token, issued.refresh_token) << "the rotated refresh token is kept";
  EXPECT_EQ(session->expires_at, now + 3570);
  EXPECT_EQ(session->last_revision, 1u);
  EXPECT_EQ(c.session_file_text().find(session->access_token), std::string::npos);
}

TEST_F(CloudSync, RefreshFailuresLeaveTheSessionFileAsItWas) {
  c.save_note("l-1", "local one");
  const std::int64_t now = static_cast<std::int64_t>(c.h.clock.now());
  const auto session_with = [&](const std::string& refresh_token) {
    return R"({"sub":"lumetra-user-1","name":"N","access_token":"stale","refresh_token":")" +
           refresh_token + R"(","expires_at":)" + std::to_string(now - 1) + "}";
  };
  struct Case {
    const char* refresh_token;
    const char* fault;  // on the token endpoint, or none
    const char* text;
    std::size_t requests;
  };
  const Case cases[] = {
      {"", nullptr, "Sitzung abgelaufen — bitte neu anmelden.", 0},
      {"rt-unknown", nullptr, "Token-Refresh fehlgeschlagen — bitte neu anmelden.", 1},
      {"rt-any", R"({"json":{"access_token":null}})", "error decoding response body", 1},
      // A token that no later request could carry in its header is not kept.
      {"rt-any", R"({"json":{"access_token":"at\r\nX-Injected: 1","refresh_token":"rt-new"}})",
       "error decoding response body", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    ASSERT_EQ(c.fakes.reset(), "");
    if (k.fault) {
      ASSERT_EQ(c.fakes.set_switch("token", k.fault), "");
    }
    const std::string file = session_with(k.refresh_token);
    c.write_session_file(file);
    EXPECT_EQ(sync().rejection_text(), k.text);
    EXPECT_EQ(c.endpoints_requested().size(), k.requests);
    EXPECT_EQ(c.session_file_text(), file);
  }
}

TEST_F(CloudSync, ARefreshedSessionStaysSavedWhenTheMetaRequestFails) {
  const auto issued = c.issue_tokens();
  c.write_session_file(R"({"sub":"lumetra-user-1","name":"N","access_token":"stale",)"
                       R"("refresh_token":")" +
                       issued.refresh_token + R"(","expires_at":0})");
  ASSERT_EQ(c.fakes.set_switch("meta", R"({"status":503})"), "");
  EXPECT_EQ(sync().rejection_text(), "meta (503 Service Unavailable)");
  auto session = c.h.services.sessions->load(c.h.data_dir());
  ASSERT_TRUE(session);
  EXPECT_NE(session->access_token, "stale");
}

TEST_F(CloudSync, ASignOutDuringTheRefreshIsNotUndone) {
  const auto issued = c.issue_tokens();
  c.write_session_file(R"({"sub":"lumetra-user-1","name":"N","access_token":"stale",)"
                       R"("refresh_token":")" +
                       issued.refresh_token + R"(","expires_at":0})");
  ASSERT_EQ(c.fakes.clear_log(), "");
  ASSERT_EQ(c.fakes.set_switch("token", R"({"hold":true})"), "");
  auto pending = c.start("sync_now");
  ASSERT_TRUE(c.wait_for_request("token"));
  EXPECT_TRUE(c.h.call("sync_logout").ok);
  EXPECT_EQ(c.fakes.release("token"), "");
  EXPECT_EQ(pending.wait().rejection_text(), "Nicht mit Lumetra angemeldet.");
  EXPECT_FALSE(std::filesystem::exists(c.h.data_dir() / "sync_session.json"));
  EXPECT_EQ(c.endpoints_requested(), (Titles{"token"}));
}

// What happens to the open vault while the sync's upload is on its way.
class CloudSyncMeanwhile : public CloudSync {
 protected:
  void SetUp() override {
    CloudSync::SetUp();
    two_local_notes_signed_in();
    ASSERT_EQ(c.fakes.seed_vault(testing::kDefaultSub, 1, sealed_vault(kMasterPassword, {"cloud"})),
              "");
    // The upload is stored, but its answer is held back until the test has changed the vault.
    ASSERT_EQ(c.fakes.set_switch("blob_put", R"({"hold":true})"), "");
  }

  CallOutcome sync_around(const std::function<void()>& meanwhile) {
    auto pending = c.start("sync_now");
    EXPECT_TRUE(c.wait_for_request("blob_put"));
    meanwhile();
    EXPECT_EQ(c.fakes.release("blob_put"), "");
    return pending.wait();
  }
};

TEST_F(CloudSyncMeanwhile, AnItemSavedMeanwhileIsMergedIntoTheInstalledVault) {
  std::string id;
  auto out = sync_around([&] {
    // In the same second as the version the sync took: the edit is still the later one.
    id = c.save_note("l-1", "local one, edited");
    c.save_note("l-3", "added meanwhile");
  });
  ASSERT_TRUE(out.ok) << out.json;
  const Titles expected{"cloud", "local one, edited", "local two", "added meanwhile"};
  EXPECT_EQ(out.json, R"({"revision":2,"item_count":4})");
  EXPECT_EQ(c.titles(), expected);
  EXPECT_EQ(titles_in(vault_file(), kMasterPassword), expected);
  // The service still holds the copy made before the edit; the next sync brings it up.
  EXPECT_EQ(titles_in(c.fakes.stored_vault()->blob, kMasterPassword),
            (Titles{"cloud", "local one", "local two"}));
}

TEST_F(CloudSyncMeanwhile, AVaultLockedMeanwhileStaysLockedAndItsFileUntouched) {
  std::string before;
  auto out = sync_around([&] {
    ASSERT_TRUE(c.h.call("lock_vault").ok);
    before = vault_file();
  });
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, R"({"revision":2,"item_count":0})");
  EXPECT_FALSE(c.h.state.open_vault);
  EXPECT_FALSE(c.h.state.master_password);
  EXPECT_EQ(vault_file(), before);
}

TEST_F(CloudSyncMeanwhile, APasswordChangedMeanwhileSealsTheWrittenVault) {
  auto out = sync_around([&] {
    ASSERT_TRUE(c.h.call("change_master_password", R"({"newPassword":"new secret pw"})").ok);
  });
  ASSERT_TRUE(out.ok) << out.json;
  const Titles merged{"cloud", "local one", "local two"};
  EXPECT_EQ(titles_in(vault_file(), "new secret pw"), merged);
  ASSERT_TRUE(c.h.call("lock_vault").ok);
  EXPECT_TRUE(c.h.call("unlock_vault", R"({"masterPassword":"new secret pw"})").ok);
  EXPECT_EQ(c.titles(), merged);
}

}  // namespace
}  // namespace qh::app
