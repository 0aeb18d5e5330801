#include "shell/src/permissions/table.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

Grant local_in(std::vector<std::string> windows) {
  return Grant{ExecutionContext::local, std::move(windows), {}};
}

TEST(SplitPluginCommand, SplitsAtTheFirstBar) {
  const auto parts = split_plugin_command("plugin:opener|open_url");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->plugin, "opener");
  EXPECT_EQ(parts->command, "open_url");
  for (const char* bad :
       {"opener|open_url", "plugin:opener", "plugin:|x", "plugin:x|", "plugin:"}) {
    EXPECT_FALSE(split_plugin_command(bad)) << bad;
  }
}

TEST(PermissionTable, AllowsOnlyMatchingWindowAndLocalContent) {
  PermissionTable table;
  table.allowed["plugin:updater|check"] = {local_in({"main"})};
  table.allowed["plugin:tray|new"] = {local_in({"ma*"})};

  EXPECT_TRUE(table.allows("plugin:updater|check", "main", ExecutionContext::local));
  EXPECT_FALSE(table.allows("plugin:updater|check", "other", ExecutionContext::local));
  EXPECT_FALSE(table.allows("plugin:updater|check", "main", ExecutionContext::remote));
  EXPECT_TRUE(table.allows("plugin:tray|new", "mail", ExecutionContext::local));
  EXPECT_FALSE(table.allows("plugin:window|set_title", "main", ExecutionContext::local));
  // The key is the whole name: no case folding, no prefix match.
  EXPECT_FALSE(table.allows("plugin:updater|Check", "main", ExecutionContext::local));
  EXPECT_FALSE(table.allows("plugin:updater|check ", "main", ExecutionContext::local));
}

TEST(PermissionTable, DenialWinsOverGrant) {
  PermissionTable table;
  table.allowed["plugin:process|exit"] = {local_in({"*"})};
  table.denied["plugin:process|exit"] = {local_in({"main"})};
  EXPECT_FALSE(table.allows("plugin:process|exit", "main", ExecutionContext::local));
  EXPECT_TRUE(table.allows("plugin:process|exit", "second", ExecutionContext::local));
}

TEST(PermissionTable, GlobalScopeByPlugin) {
  PermissionTable table;
  table.global_scopes["opener"] = Scope{{R"({"url":"https://*"})"}, {}};
  ASSERT_NE(table.global_scope("opener"), nullptr);
  EXPECT_EQ(table.global_scope("opener")->allow.size(), 1u);
  EXPECT_EQ(table.global_scope("updater"), nullptr);
}

}  // namespace
}  // namespace qh::shell
