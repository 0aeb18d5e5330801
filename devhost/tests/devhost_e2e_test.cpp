// Starts the built devhost and drives it over HTTP on 127.0.0.1, as the page and the browser
// tests do.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/src/json/parse.h"
#include "devhost/tests/devhost_process.h"
#include "harness/temp_folder.h"
#include "shell/src/assets/asset_set.h"
#include "shell/src/assets/embedded.h"

namespace qh::devhost {
namespace {

using testing::Devhost;
using testing::devhost_binary;
using testing::HttpAnswer;
using testing::send_raw_request;
using testing::TempFolder;

class DevhostEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(devhost_binary())) << devhost_binary();
    host.emplace(dir.path());
    auto line = json::parse_value(host->line());
    ASSERT_TRUE(line && line->kind() == json::Value::Kind::Object) << host->line();
    ASSERT_EQ(line->as_object().size(), 2u);
    token = line->find("token")->as_string();
    const std::string url(line->find("url")->as_string());
    const std::string prefix = "http://127.0.0.1:";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    port = static_cast<std::uint16_t>(std::stoi(url.substr(prefix.size())));
    EXPECT_EQ(url, prefix + std::to_string(port) + "/#token=" + token);
    EXPECT_EQ(token.size(), 64u);
  }

  HttpAnswer invoke(const std::string& name, const std::string& body,
                    const std::string& extra_headers = "") {
    return testing::invoke(*host, name, body, extra_headers);
  }

  TempFolder dir;
  std::optional<Devhost> host;
  std::string token;
  std::uint16_t port = 0;
};

TEST_F(DevhostEndToEnd, AVaultLifeCycleOverHttp) {
  EXPECT_EQ(invoke("vault_exists", "").body, "false");
  HttpAnswer created = invoke("create_vault", R"({"masterPassword":"correct horse"})");
  EXPECT_EQ(created.status, 200);
  EXPECT_EQ(created.body, "null");
  EXPECT_NE(created.head.find("Content-Type: application/json"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "vault.qhaven"));
  EXPECT_EQ(invoke("lock_vault", "{}").body, "null");
  EXPECT_EQ(invoke("unlock_vault", R"({"masterPassword":"wrong one"})").body,
            "\"Falsches Master-Passwort.\"");
  EXPECT_EQ(invoke("unlock_vault", R"({"masterPassword":"correct horse"})").status, 200);

  HttpAnswer saved = invoke("save_item", R"({"item":{"id":"","kind":"login","title":"Mail",)"
                                         R"("login":{"username":"jo","password":"pw"}}})");
  ASSERT_EQ(saved.status, 200) << saved.body;
  auto id = json::parse_value(saved.body);
  ASSERT_TRUE(id && id->kind() == json::Value::Kind::String);
  EXPECT_EQ(
      invoke("list_items", "").body,
      R"([{"id":")" + std::string(id->as_string()) +
          R"(","kind":"login","title":"Mail","subtitle":"jo","favorite":false,"has_totp":false}])");
  HttpAnswer got = invoke("get_item", R"({"id":")" + std::string(id->as_string()) + "\"}");
  EXPECT_EQ(got.status, 200);
  EXPECT_NE(got.body.find(R"("password":"pw")"), std::string::npos) << got.body;
  EXPECT_EQ(invoke("delete_item", R"({"id":")" + std::string(id->as_string()) + "\"}").body,
            "null");
  EXPECT_EQ(invoke("list_items", "").body, "[]");
  EXPECT_EQ(invoke("lock_vault", "").body, "null");
  HttpAnswer locked = invoke("list_items", "");
  EXPECT_EQ(locked.status, 400);
  EXPECT_EQ(locked.body, "\"Vault ist gesperrt.\"");
  EXPECT_EQ(host->stop(), 0);
  EXPECT_EQ(host->rest_of_stdout(), "");
}

TEST_F(DevhostEndToEnd, NamesArePercentDecodedAndUnknownOnesNotFound) {
  EXPECT_EQ(invoke("is%5Funlocked", "").body, "false");
  HttpAnswer unknown = invoke("Lock%20vault", "");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, "\"Command Lock vault not found\"");
  EXPECT_EQ(invoke("get_item", "not json at all").body,
            "\"invalid args `id` for command `get_item`: command get_item expected a value for "
            "key id but the IPC call used a bytes payload\"");
  EXPECT_EQ(invoke("get_item", "[1]").body,
            "\"invalid args `id` for command `get_item`: command get_item missing required key "
            "id\"");
  EXPECT_EQ(invoke("sync_now", "{}").body, "\"Vault ist gesperrt.\"");
}

// Plugin calls take the window's road: the main window's grants decide, then the plugin.
TEST_F(DevhostEndToEnd, PluginCallsPassTheWindowsPermissionTable) {
  struct Case {
    const char* encoded_name;
    const char* body;
    int status;
    const char* answer;
  };
  const Case cases[] = {
      {"plugin%3Aprocess%7Crestart", "", 200, "null"},
      {"plugin%3Aupdater%7Cinstall", "{}", 400,
       "\"invalid args `rid` for command `install`: command install missing required key rid\""},
      {"plugin%3Aupdater%7Cdownload_and_install", R"({"rid":1,"onEvent":"x"})", 400,
       "\"invalid args `onEvent` for command `download_and_install`: invalid value: expected a "
       "message channel\""},
      {"plugin%3Aopener%7Copen_path", "", 400,
       "\"Command plugin:opener|open_path is not allowed in this window\""},
      {"plugin%3Awindow%7Cset_title", "", 400,
       "\"Command plugin:window|set_title is not allowed in this window\""},
      {"plugin%3Aupdater%7Crollback", "", 400,
       "\"Command plugin:updater|rollback is not allowed in this window\""},
      {"plugin%3Aprocess%7Cexit", R"({"code":0})", 400,
       "\"Command plugin:process|exit is allowed but this program does not provide it\""},
      {"plugin%3Aapp%7Cversion", "", 400,
       "\"Command plugin:app|version is allowed but this program does not provide it\""},
  };
  for (const auto& c : cases) {
    const HttpAnswer answer = invoke(c.encoded_name, c.body);
    EXPECT_EQ(answer.status, c.status) << c.encoded_name;
    EXPECT_EQ(answer.body, c.answer) << c.encoded_name;
  }
  // Still serving its commands after them.
  EXPECT_EQ(invoke("is_unlocked", "").body, "false");
}

TEST_F(DevhostEndToEnd, TokenAndOriginAreChecked) {
  const std::string own_origin = "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n";
  const auto command = [](const std::string& headers) {
    return "POST /invoke/is_unlocked HTTP/1.1\r\n" + headers + "Content-Length: 2\r\n\r\n{}";
  };
  std::string wrong = token;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  const std::string bearer = "Authorization: Bearer " + token + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"no token", command(""), 401},
      {"another token", command("Authorization: Bearer " + wrong + "\r\n"), 401},
      {"the scheme in lower case", command("Authorization: bearer " + token + "\r\n"), 401},
      {"the token", command(bearer), 200},
      {"the token from the own origin", command(bearer + own_origin), 200},
      {"the token from another site", command(bearer + "Origin: http://evil.example\r\n"), 403},
      {"the token from an opaque origin", command(bearer + "Origin: null\r\n"), 403},
      // The same port under another host name is another origin.
      {"the token from localhost",
       command(bearer + "Origin: http://localhost:" + std::to_string(port) + "\r\n"), 403},
      // The page itself is no more another site's than the commands are.
      {"the page", "GET / HTTP/1.1\r\n\r\n", 200},
      {"the page from the own origin", "GET / HTTP/1.1\r\n" + own_origin + "\r\n", 200},
      {"the page from another site", "GET / HTTP/1.1\r\nOrigin: http://evil.example\r\n\r\n", 403},
  };
  for (const Case& c : cases)
    EXPECT_EQ(send_raw_request(port, c.request).status, c.status) << c.what;
}

TEST_F(DevhostEndToEnd, MalformedHttpIsRefusedAndTheHostKeepsServing) {
  const std::string auth = "Authorization: Bearer " + token + "\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"garbage\r\n\r\n", 400},
      {"GET\r\n\r\n", 400},
      {"GET / HTTP/9.9\r\n\r\n", 505},
      {"GET relative HTTP/1.1\r\n\r\n", 400},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth + "\r\n", 411},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth + "Content-Length: x\r\n\r\n", 400},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth + "Content-Length: 99999999999\r\n\r\n", 413},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth +
           "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
       400},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth +
           "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       501},
      {"POST /invoke/is_unlocked HTTP/1.1\r\n" + auth + "Content-Length: 10\r\n\r\n{}", 400},
      {"POST /invoke/bad%zzname HTTP/1.1\r\n" + auth + "Content-Length: 0\r\n\r\n", 400},
      {"POST /invoke/%ff%fe HTTP/1.1\r\n" + auth + "Content-Length: 0\r\n\r\n", 400},
      {"GET /invoke/is_unlocked HTTP/1.1\r\n" + auth + "\r\n", 405},
      {"DELETE / HTTP/1.1\r\n\r\n", 405},
      {"GET /x HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"GET /x HTTP/1.1\r\nno colon here\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send_raw_request(port, c.request).status, c.status) << c.request.substr(0, 80);
  }
  // A connection that closes at once and one that never finishes its head do no harm.
  send_raw_request(port, "");
  send_raw_request(port, "POST /invoke/is_unlocked HTTP/1.1\r\n");
  EXPECT_EQ(invoke("is_unlocked", "{}").body, "false");
}

TEST_F(DevhostEndToEnd, TheLargestBodyIsAcceptedAndOneByteMoreRefused) {
  std::string big = R"({"id":")" + std::string(16 * 1024 * 1024 - 9, 'i') + "\"}";
  ASSERT_EQ(big.size(), 16u * 1024 * 1024);
  EXPECT_EQ(invoke("get_item", big).body, "\"Vault ist gesperrt.\"");
  big.insert(7, "i");
  EXPECT_EQ(invoke("get_item", big).status, 413);
}

// The packed page is served at "/", and any path that names no file of it gets the page shell,
// so that the page's own routes survive a reload.
TEST_F(DevhostEndToEnd, ThePageIsServedAndUnknownPathsGetItsShell) {
  const HttpAnswer page = send_raw_request(port, "GET / HTTP/1.1\r\n\r\n");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_NE(page.head.find("Content-Type: text/html"), std::string::npos) << page.head;
  EXPECT_NE(page.body.find("<html lang=\"de\">"), std::string::npos) << page.body.substr(0, 200);
  for (const char* path : {"/index", "/no/such/page"}) {
    const HttpAnswer shell =
        send_raw_request(port, "GET " + std::string(path) + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(shell.status, 200) << path;
    EXPECT_EQ(shell.body, page.body) << path;
  }
}

// The page comes with the window's own content-security policy, so that a page that works here
// works under the window's policy as well.
TEST_F(DevhostEndToEnd, ThePageComesWithTheWindowsContentPolicy) {
  const shell::AssetSet assets(shell::embedded_asset_table());
  for (const char* path : {"/", "/no/such/page"}) {
    const HttpAnswer page =
        send_raw_request(port, "GET " + std::string(path) + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(page.head.find("Content-Security-Policy: " +
                             shell::content_policy(assets, "/index.html") + "\r\n"),
              std::string::npos)
        << path << "\n"
        << page.head;
  }
}

// Service URLs that would send tokens in the clear to another machine are refused, as are
// malformed sign-in flags; devhost then exits 2 before it listens.
TEST(DevhostFlags, RefusesPlainHttpToOtherHostsAndBadSignInFlags) {
  TempFolder dir;
  const std::string binary = devhost_binary().string();
  const std::string data_dir = dir.path().string();
  const std::vector<std::vector<std::string>> refused = {
      {"--vault-base-url", "http://example.com/vault"},
      {"--account-base-url", "http://127.0.0.1@example.com"},
      {"--sign-in-wait", "-1"},
      {"--sign-in-wait", "ten"},
      {"--opener", ""},
  };
  for (const auto& flags : refused) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(binary.c_str(), binary.c_str(), "--data-dir", data_dir.c_str(), flags[0].c_str(),
              flags[1].c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << flags[0] << " " << flags[1];
  }
}

}  // namespace
}  // namespace qh::devhost
