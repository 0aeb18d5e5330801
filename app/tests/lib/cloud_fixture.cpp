#include "app/tests/lib/cloud_fixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <thread>

extern char** environ;

#include "app/src/lib/dispatcher.h"
#include "app/src/sync/pkce.h"
#include "core/src/json/parse.h"
#include "core/src/json/writer.h"
#include "core/src/vault/open_vault.h"

namespace qh::testing {

namespace {

std::string json_text(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

}  // namespace

CloudHarness::CloudHarness() {
  EXPECT_TRUE(fakes.running()) << fakes.start_error();
  h.services.endpoints = {fakes.account_base_url(), fakes.vault_base_url()};
}

CallOutcome CloudHarness::Pending::wait(std::chrono::seconds bound) {
  CallOutcome outcome;
  outcome.handled = true;
  if (answer_.wait_for(bound) != std::future_status::ready) return outcome;
  outcome.answer_count = counted_.answer_count();
  outcome.ok = answer_.get().first;
  outcome.json = answer_.get().second;
  return outcome;
}

CloudHarness::Pending CloudHarness::start(std::string_view name, std::string_view payload) {
  auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  Pending pending;
  pending.answer_ = promise->get_future().share();
  shell::Call call{std::string(name), shell::payload_from_text(payload),
                   shell::Resolver([promise](bool ok, std::string json) {
                     promise->set_value({ok, std::move(json)});
                   }),
                   h.app()};
  pending.counted_ = call.resolver;
  EXPECT_TRUE(dispatch_command(call, h.state, h.services));
  return pending;
}

void CloudHarness::sign_in_with_token(const std::string& access_token, std::int64_t expires_at,
                                      const std::string& refresh_token,
                                      std::uint64_t last_revision) {
  EXPECT_EQ(fakes.accept_token(access_token), "");
  write_session_file(R"({"sub":")" + std::string(kDefaultSub) + R"(","name":"Testnutzerin",)" +
                     R"("access_token":)" + json_text(access_token) + R"(,"refresh_token":)" +
                     json_text(refresh_token) + R"(,"expires_at":)" + std::to_string(expires_at) +
                     R"(,"last_revision":)" + std::to_string(last_revision) + "}");
}

void CloudHarness::write_session_file(const std::string& text) const {
  std::ofstream(h.data_dir() / "sync_session.json", std::ios::binary | std::ios::trunc) << text;
}

std::string CloudHarness::session_file_text() const {
  return read_file(h.data_dir() / "sync_session.json");
}

CloudHarness::IssuedTokens CloudHarness::issue_tokens() {
  const std::string verifier(64, 'v');
  const std::string challenge = sync::code_challenge(verifier);
  const std::string redirect = "http%3A%2F%2F127.0.0.1%3A43117%2Fcallback";
  HttpAnswer authorized =
      http_request(fakes.account_base_url() +
                   "/authorize?response_type=code&client_id=quillhaven&redirect_uri=" + redirect +
                   "&scope=openid%20profile&state=s&code_challenge=" + challenge +
                   "&code_challenge_method=S256");
  const std::size_t at = authorized.head.find("code=");
  EXPECT_NE(at, std::string::npos) << authorized.head;
  if (at == std::string::npos) return {};
  const std::string code =
      authorized.head.substr(at + 5, authorized.head.find_first_of("&\r", at) - at - 5);
  HttpAnswer tokens =
      http_request(fakes.account_base_url() + "/oauth/token", "POST",
                   "grant_type=authorization_code&code=" + code + "&redirect_uri=" + redirect +
                       "&client_id=quillhaven&code_verifier=" + verifier,
                   "Content-Type: application/x-www-form-urlencoded\r\n");
  auto reply = json::parse_value(tokens.body);
  EXPECT_TRUE(reply) << tokens.body;
  if (!reply || !reply->find("access_token") || !reply->find("refresh_token")) return {};
  return {std::string(reply->find("access_token")->as_string()),
          std::string(reply->find("refresh_token")->as_string())};
}

bool CloudHarness::wait_for_request(std::string_view endpoint, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const LoggedRequest& request : fakes.requests()) {
      if (request.endpoint == endpoint) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> CloudHarness::endpoints_requested() {
  std::vector<std::string> list;
  for (const LoggedRequest& request : fakes.requests()) list.push_back(request.endpoint);
  return list;
}

std::string CloudHarness::save_note(std::string_view id, std::string_view title) {
  auto out = h.call("save_item", R"({"item":{"id":)" + json_text(id) +
                                     R"(,"kind":"note","title":)" + json_text(title) + "}}");
  EXPECT_TRUE(out.ok) << out.json;
  auto value = json::parse_value(out.json);
  return value && value->kind() == json::Value::Kind::String ? std::string(value->as_string()) : "";
}

std::vector<std::string> CloudHarness::titles() const {
  std::vector<std::string> list;
  if (!h.state.open_vault) return list;
  for (const vault::Item& item : h.state.open_vault->data().items) list.push_back(item.title);
  return list;
}

void CloudHarness::use_stand_in_browser(std::string mode) {
  h.services.sign_in.port = 0;
  h.services.sign_in.open_url =
      [this, mode = std::move(mode)](const std::string& url) -> std::expected<void, std::string> {
    {
      std::lock_guard lock(opened_mutex_);
      opened_.push_back(url);
    }
    opened_changed_.notify_all();
    return browse(url, mode);
  };
}

std::expected<void, std::string> CloudHarness::browse(const std::string& url,
                                                      const std::string& mode) {
  const std::string redirect =
      "http://127.0.0.1:" + std::to_string(redirect_port(url)) + "/callback";
  if (std::string refused = fakes.set_settings(R"({"redirect_uri":")" + redirect + R"("})");
      !refused.empty()) {
    return std::unexpected(refused);
  }
  std::vector<std::string> env_text = {"QH_BROWSER_MODE=" + mode,
                                       "QH_BROWSER_LOG=" + (browser_dir_.path() / "log").string()};
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string program = FakeServices::stand_in_browser().string();
  std::string arg = url;
  char* const argv[] = {program.data(), arg.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
    return std::unexpected(std::string("the stand-in browser did not start"));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {};
}

std::vector<std::string> CloudHarness::opened_urls() {
  std::lock_guard lock(opened_mutex_);
  return opened_;
}

bool CloudHarness::wait_for_opened(std::size_t count, std::chrono::seconds bound) {
  std::unique_lock lock(opened_mutex_);
  return opened_changed_.wait_for(lock, bound, [&] { return opened_.size() >= count; });
}

bool CloudHarness::browser_saw(std::string_view text, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(browser_dir_.path() / "log").find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::uint16_t redirect_port(const std::string& authorization_url) {
  const std::string marker = "redirect_uri=http%3A%2F%2F127.0.0.1%3A";
  const std::size_t at = authorization_url.find(marker);
  if (at == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoul(authorization_url.substr(at + marker.size())));
}

std::string sealed_vault(std::string_view password, const std::vector<std::string>& titles,
                         std::int64_t updated_at) {
  auto vault = vault::OpenVault::create(password, vault::KdfParams{8, 1, 1}, sys::system_random());
  if (!vault) {
    ADD_FAILURE() << "no vault made: " << vault.error().message();
    return {};
  }
  for (const std::string& title : titles) {
    vault::Item item;
    item.id = "c-" + title;
    item.kind = vault::ItemKind::Note;
    item.title = title;
    EXPECT_TRUE(vault->add_item(std::move(item), updated_at));
  }
  auto bytes = vault->to_bytes();
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

std::vector<std::string> titles_in(const std::string& file_bytes, std::string_view password) {
  auto vault = vault::OpenVault::unlock(file_bytes, password);
  if (!vault) return {"<does not open>"};
  std::vector<std::string> list;
  for (const vault::Item& item : vault->data().items) list.push_back(item.title);
  return list;
}

}  // namespace qh::testing
