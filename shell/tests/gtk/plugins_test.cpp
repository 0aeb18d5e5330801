#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/src/gtk/core_app.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/plugins/process.h"
#include "shell/src/plugins/updater_plugin.h"
#include "shell/tests/gtk/fake_host.h"
#include "shell/tests/gtk/minisign_key.h"
#include "shell/tests/ipc/recording_call.h"

namespace qh::shell {
namespace {

using testing::Answers;
using testing::base64;
using testing::FakeHost;
using testing::kGoodMinisignKey;
using testing::minisign_pubkey;
using testing::recording_call;

std::shared_ptr<Answers> call_plugin(Plugin& plugin, std::string_view command,
                                     std::string payload) {
  auto answers = std::make_shared<Answers>();
  Call call = recording_call(std::string(command), std::move(payload), answers);
  EXPECT_TRUE(plugin.handle(command, call)) << command;
  answers->given = call.resolver.answer_count();
  return answers;
}

TEST(UpdaterSettings, AcceptsHttpsEndpointsAndAMinisignKey) {
  const auto settings = parse_updater_settings(
      R"({"endpoints":["https://tamberly.works/downloads/quillhaven/latest.json"],"pubkey":")" +
      kGoodMinisignKey + "\"}");
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints,
            std::vector<std::string>{"https://tamberly.works/downloads/quillhaven/latest.json"});
  EXPECT_EQ(settings->pubkey, kGoodMinisignKey);
}

TEST(UpdaterSettings, RefusesUnusableSettings) {
  const std::string key = "\"pubkey\":\"" + kGoodMinisignKey + "\"";
  const std::string cases[] = {
      "null",
      "{" + key + "}",
      R"({"endpoints":[],)" + key + "}",
      R"({"endpoints":["http://insecure.example/latest.json"],)" + key + "}",
      R"({"endpoints":[1],)" + key + "}",
      R"({"endpoints":["https://a.example/"]})",
      R"({"endpoints":["https://a.example/"],"pubkey":"not base64!"})",
      R"({"endpoints":["https://a.example/"],"pubkey":")" + base64("just some text") + "\"}",
      R"({"endpoints":["https://a.example/"],"pubkey":")" + minisign_pubkey("Ed short") + "\"}",
      // A usable key file, but not of the one length that minisign writes.
      R"({"endpoints":["https://a.example/"],"pubkey":")" +
          base64("untrusted comment: another key\n" + base64("Ed" + std::string(40, '\x11')) +
                 "\n") +
          "\"}",
  };
  for (const auto& json : cases) EXPECT_FALSE(parse_updater_settings(json)) << json;
}

TEST(UpdaterPlugin, RefusesCallsWithoutTheirArguments) {
  FakeHost host;
  auto updater = make_updater_plugin();
  ASSERT_FALSE(updater->initialize(host, "null"));
  ASSERT_TRUE(updater->initialize(
      host,
      R"({"endpoints":["https://a.example/latest.json"],"pubkey":")" + kGoodMinisignKey + "\"}"));
  const struct {
    const char* command;
    const char* payload;
    const char* rejection;
  } cases[] = {
      {"install", "{}", "invalid args `rid` for command `install`"},
      {"download", R"({"onEvent":"__CHANNEL__:3"})", "invalid args `rid` for command `download`"},
      {"download_and_install", R"({"rid":1})",
       "invalid args `onEvent` for command `download_and_install`"},
      {"download_and_install", R"({"rid":1,"onEvent":"__CHANNEL__:x"})",
       "invalid value: expected a message channel"},
  };
  for (const auto& c : cases) {
    const auto answers = call_plugin(*updater, c.command, c.payload);
    ASSERT_EQ(answers->given, 1u) << c.payload;
    EXPECT_FALSE(answers->list[0].ok);
    EXPECT_NE(answers->list[0].json.find(c.rejection), std::string::npos) << answers->list[0].json;
  }
  Call other = recording_call("x", "{}", std::make_shared<Answers>());
  EXPECT_FALSE(updater->handle("rollback", other));
}

class OpenerTest : public ::testing::Test {
 protected:
  OpenerTest() {
    host.context_.permissions.global_scopes["opener"] =
        Scope{{R"({"url":"mailto:*"})", R"({"url":"tel:*"})", R"({"url":"http://*"})",
               R"({"url":"https://*"})"},
              {}};
    opener = make_opener_plugin([this](const std::string& url, LaunchDone done) {
      launched.push_back(url);
      if (url.find("fail") != std::string::npos) {
        done(std::unexpected(std::string("no handler")));
      } else {
        done({});
      }
    });
    EXPECT_TRUE(opener->initialize(host, "null"));
  }

  FakeHost host;
  std::unique_ptr<Plugin> opener;
  std::vector<std::string> launched;
};

TEST_F(OpenerTest, OpensUrlsWithinTheScope) {
  for (const char* url :
       {"https://example.org/x", "http://example.org", "mailto:a@b.example", "tel:+4912345"}) {
    const auto answers = call_plugin(*opener, "open_url", std::string(R"({"url":")") + url + "\"}");
    ASSERT_EQ(answers->given, 1u);
    EXPECT_TRUE(answers->list[0].ok) << url << answers->list[0].json;
    EXPECT_EQ(answers->list[0].json, "null");
  }
  EXPECT_EQ(launched.size(), 4u);
}

TEST_F(OpenerTest, RefusesUrlsOutsideTheScopeWithoutLaunching) {
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "HTTPS://upper.example", "ftp://a"}) {
    const auto answers = call_plugin(*opener, "open_url", std::string(R"({"url":")") + url + "\"}");
    ASSERT_EQ(answers->given, 1u);
    EXPECT_FALSE(answers->list[0].ok);
    EXPECT_EQ(answers->list[0].json, "\"Not allowed to open url " + std::string(url) + "\"");
  }
  EXPECT_TRUE(launched.empty());
}

TEST_F(OpenerTest, NoScopeAllowsNothingAndDenyEntriesWin) {
  EXPECT_FALSE(url_in_scope(nullptr, "https://a.example"));
  const Scope scope{{R"({"url":"https://*"})"}, {R"({"url":"https://blocked.example/*"})"}};
  EXPECT_TRUE(url_in_scope(&scope, "https://a.example/"));
  EXPECT_FALSE(url_in_scope(&scope, "https://blocked.example/page"));
}

TEST_F(OpenerTest, ArgumentAndLaunchFailuresAreRejections) {
  auto answers = call_plugin(*opener, "open_url", "{}");
  EXPECT_EQ(
      answers->list.at(0).json,
      R"("invalid args `url` for command `open_url`: command open_url missing required key url")");
  answers = call_plugin(*opener, "open_url", R"({"url":5})");
  EXPECT_EQ(answers->list.at(0).json,
            R"("invalid args `url` for command `open_url`: invalid type: expected a string")");
  answers = call_plugin(*opener, "open_url", R"({"url":"https://fail.example"})");
  EXPECT_EQ(answers->list.at(0).json, R"("Failed to open https://fail.example: no handler")");
  Call other = recording_call("x", "{}", std::make_shared<Answers>());
  EXPECT_FALSE(opener->handle("open_path", other));
  EXPECT_EQ(launched, std::vector<std::string>{"https://fail.example"});
  EXPECT_NE(kOpenerLinkScript.find("plugin:opener|open_url"), std::string_view::npos);
}

TEST(ProcessPlugin, ExitAnswersThenEndsTheLoopWithTheCode) {
  FakeHost host;
  auto process = make_process_plugin();
  ASSERT_TRUE(process->initialize(host, "null"));
  auto answers = call_plugin(*process, "exit", R"({"code":3})");
  EXPECT_EQ(host.exit_code, 3);
  EXPECT_EQ(answers->list.at(0).json, "null");

  host.exit_code.reset();
  for (const char* payload :
       {"{}", R"({"code":1.5})", R"({"code":"1"})", R"({"code":4294967296})"}) {
    answers = call_plugin(*process, "exit", payload);
    EXPECT_FALSE(answers->list.at(0).ok) << payload;
  }
  EXPECT_FALSE(host.exit_code);
}

TEST(ProcessPlugin, RestartFailureIsReported) {
  FakeHost host;
  auto process = make_process_plugin();
  ASSERT_TRUE(process->initialize(host, "null"));
  const auto answers = call_plugin(*process, "restart", "{}");
  EXPECT_EQ(host.restarts, 1);
  EXPECT_EQ(answers->list.at(0).json, R"("Restart failed: no such file")");
}

TEST(CoreAppModule, AnswersTheProgramsIdentity) {
  FakeHost host;
  host.context_.package.name = "Quillhaven";
  // Not the build's version: the answer must come from the context.
  host.context_.package.version = {3, 14, 15};
  host.context_.config.identifier = "works.tamberly.quillhaven";
  auto module = make_core_app_module();
  ASSERT_TRUE(module->initialize(host, "null"));
  EXPECT_EQ(call_plugin(*module, "version", "{}")->list.at(0).json, R"("3.14.15")");
  EXPECT_EQ(call_plugin(*module, "name", "{}")->list.at(0).json, R"("Quillhaven")");
  EXPECT_EQ(call_plugin(*module, "identifier", "{}")->list.at(0).json,
            R"("works.tamberly.quillhaven")");
  Call other = recording_call("x", "{}", std::make_shared<Answers>());
  EXPECT_FALSE(module->handle("set_app_theme", other));
}

}  // namespace
}  // namespace qh::shell

namespace qh::shell {
namespace {

// The real launcher, with a scheme that no desktop handles: it reports the failure through the
// main loop instead of blocking or opening anything.
TEST(LaunchDefaultApp, ReportsASchemeWithoutHandler) {
  std::optional<std::expected<void, std::string>> outcome;
  launch_default_app("x-quillhaven-no-such-scheme:nothing",
                     [&](std::expected<void, std::string> result) { outcome = std::move(result); });
  for (int i = 0; i < 10000 && !outcome; ++i) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_FALSE(outcome->error().empty());
}

}  // namespace
}  // namespace qh::shell
