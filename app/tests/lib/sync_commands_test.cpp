#include <gtest/gtest.h>

#include <fstream>

#include "app/tests/lib/test_support.h"

namespace qh::app {
namespace {

using testing::CommandHarness;
using testing::kMasterPasswordArgs;

constexpr const char* kDisconnected = R"({"connected":false,"name":"","sub":"","last_revision":0})";

void write_session(const CommandHarness& h, const std::string& text) {
  std::ofstream(h.data_dir() / "sync_session.json", std::ios::trunc) << text;
}

TEST(SyncCommands, NoSessionIsDisconnected) {
  CommandHarness h;
  EXPECT_EQ(h.call("sync_status").json, kDisconnected);
  EXPECT_EQ(h.call("sync_logout").json, "null");
}

TEST(SyncCommands, AStoredSessionShowsItsAccountButNoToken) {
  CommandHarness h;
  // Plain tokens still read; the expiry in the past is not looked at.
  write_session(h, R"({"sub":"u-1","name":"Jö \"J\"","access_token":"secret-a",)"
                   R"("refresh_token":"secret-r","expires_at":-5,"last_revision":17})");
  auto out = h.call("sync_status");
  EXPECT_EQ(out.json, R"({"connected":true,"name":"Jö \"J\"","sub":"u-1","last_revision":17})");
  EXPECT_EQ(out.json.find("secret"), std::string::npos);
}

TEST(SyncCommands, AnUnreadableSessionIsDisconnectedWithoutError) {
  CommandHarness h;
  for (
      const char* text :
      {"", "{", R"({"sub":"u","name":"n","access_token":"a","refresh_token":null,"expires_at":0})",
       R"({"sub":"u","name":"n","access_token":"a","refresh_token":"","expires_at":0,"last_revision":-1})"}) {
    write_session(h, text);
    auto out = h.call("sync_status");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.json, kDisconnected) << text;
  }
}

TEST(SyncCommands, LogoutDeletesTheSessionWhileLocked) {
  CommandHarness h;
  write_session(h,
                R"({"sub":"u","name":"n","access_token":"a","refresh_token":"","expires_at":0})");
  EXPECT_EQ(h.call("sync_status").json,
            R"({"connected":true,"name":"n","sub":"u","last_revision":0})");
  EXPECT_EQ(h.call("sync_logout").json, "null");
  EXPECT_FALSE(std::filesystem::exists(h.data_dir() / "sync_session.json"));
  EXPECT_EQ(h.call("sync_status").json, kDisconnected);
}

}  // namespace
}  // namespace qh::app
