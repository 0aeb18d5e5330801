#include "shell/src/ipc/router.h"

#include <gtest/gtest.h>

#include "shell/tests/ipc/recording_call.h"

namespace qh::shell {
namespace {

using testing::Answers;
using testing::recording_call;

// A plugin "echo" with one command, `say`, that answers with its payload.
class EchoPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  std::expected<void, std::string> initialize(PluginHost&, std::string_view) override { return {}; }
  bool handle(std::string_view command, Call& call) override {
    handled.push_back(std::string(command));
    if (command != "say") return false;
    call.resolver.resolve(testing::payload_text(call));
    return true;
  }
  std::vector<std::string> handled;
};

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    auto plugin = std::make_unique<EchoPlugin>();
    echo = plugin.get();
    plugins.push_back(std::move(plugin));
    const Grant main_only{ExecutionContext::local, {"main"}, {}};
    table.allowed["plugin:echo|say"] = {main_only};
    table.allowed["plugin:echo|unprovided"] = {main_only};
    table.allowed["plugin:gone|away"] = {main_only};
  }

  std::shared_ptr<Answers> route(std::string name, CallSource source = {"main"}) {
    auto answers = std::make_shared<Answers>();
    CommandRouter router(table, plugins, [this](Call& call) {
      app_calls.push_back(call.name);
      if (call.name != "is_unlocked") return false;
      call.resolver.resolve("false");
      return true;
    });
    Call call = recording_call(std::move(name), R"({"x":1})", answers);
    router.route(call, source);
    answers->given = call.resolver.answer_count();
    return answers;
  }

  PermissionTable table;
  std::vector<std::unique_ptr<Plugin>> plugins;
  EchoPlugin* echo = nullptr;
  std::vector<std::string> app_calls;
};

TEST_F(RouterTest, ApplicationCommandsBypassThePermissionTable) {
  const auto answers = route("is_unlocked");
  ASSERT_EQ(answers->given, 1u);
  EXPECT_TRUE(answers->list[0].ok);
  EXPECT_EQ(answers->list[0].json, "false");
  EXPECT_TRUE(echo->handled.empty());
}

TEST_F(RouterTest, UnknownApplicationCommandIsNotFound) {
  const auto answers = route("Is_unlocked");
  ASSERT_EQ(answers->given, 1u);
  EXPECT_FALSE(answers->list[0].ok);
  EXPECT_EQ(answers->list[0].json, R"("Command Is_unlocked not found")");
}

TEST_F(RouterTest, GrantedPluginCommandReachesItsPlugin) {
  const auto answers = route("plugin:echo|say");
  ASSERT_EQ(answers->given, 1u);
  EXPECT_TRUE(answers->list[0].ok);
  EXPECT_EQ(answers->list[0].json, R"({"x":1})");
  EXPECT_TRUE(app_calls.empty());
}

TEST_F(RouterTest, RefusedPluginCallsReachNothing) {
  struct Case {
    const char* name;
    CallSource source;
    const char* rejection;
  };
  const Case cases[] = {
      {"plugin:echo|shout",
       {"main"},
       R"("Command plugin:echo|shout is not allowed in this window")"},
      {"plugin:echo|say", {"second"}, R"("Command plugin:echo|say is not allowed in this window")"},
      {"plugin:echo|say",
       {"main", ExecutionContext::remote},
       R"("Command plugin:echo|say is not allowed in this window")"},
      {"plugin:nobody|say",
       {"main"},
       R"("Command plugin:nobody|say is not allowed in this window")"},
      {"plugin:echo", {"main"}, R"("Command plugin:echo is not allowed in this window")"},
  };
  for (const auto& c : cases) {
    const auto answers = route(c.name, c.source);
    ASSERT_EQ(answers->given, 1u) << c.name;
    EXPECT_FALSE(answers->list[0].ok);
    EXPECT_EQ(answers->list[0].json, c.rejection);
  }
  EXPECT_TRUE(echo->handled.empty());
  EXPECT_TRUE(app_calls.empty());
}

TEST_F(RouterTest, GrantedButUnprovidedCommandSaysSo) {
  for (const char* name : {"plugin:echo|unprovided", "plugin:gone|away"}) {
    const auto answers = route(name);
    ASSERT_EQ(answers->given, 1u);
    EXPECT_FALSE(answers->list[0].ok);
    EXPECT_EQ(answers->list[0].json, "\"Command " + std::string(name) +
                                         " is allowed but this program does not provide it\"");
  }
}

}  // namespace
}  // namespace qh::shell
