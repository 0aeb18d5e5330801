#include "devhost/routes.h"

#include <charconv>
#include <cstdio>
#include <future>
#include <memory>
#include <utility>

#include "app/src/lib/dispatcher.h"
#include "core/src/json/writer.h"
#include "core/src/text/percent_decode.h"
#include "core/src/text/utf8.h"
#include "devhost/access_token.h"
#include "shell/src/ipc/call.h"
#include "shell/src/ipc/router.h"
#include "shell/src/plugins/updater_plugin.h"

namespace qh::devhost {

namespace {

constexpr std::string_view kInvokePrefix = "/invoke/";
constexpr std::string_view kChannelPrefix = "/channel/";
// The page devhost serves is the main window's, from the program's own content.
const shell::CallSource kPageSource{"main", shell::ExecutionContext::local};
// Long enough that a page polling while a download runs asks rarely, short enough that its last
// poll after the call has settled returns at once.
constexpr std::chrono::milliseconds kChannelWait{250};
constexpr std::string_view kJson = "application/json";

HttpResponse json_response(int status, std::string body) {
  return HttpResponse{status, std::string(kJson), std::move(body)};
}

HttpResponse text_response(int status, std::string_view text) {
  std::string body;
  json::write_string(body, text);
  return json_response(status, std::move(body));
}

// The path without query or fragment.
std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find_first_of("?#"));
}

bool authorized(const HttpRequest& request, const Host& host) {
  auto authorization = request.header("authorization");
  return authorization && authorizes(*authorization, host.token);
}

// "process" as devhost has it: a restart is only reported, and answered.
class AcknowledgedProcess final : public shell::Plugin {
 public:
  std::string_view name() const override { return "process"; }
  std::expected<void, std::string> initialize(shell::PluginHost&, std::string_view) override {
    return {};
  }
  bool handle(std::string_view command, shell::Call& call) override {
    if (command != "restart") return false;
    std::fputs("devhost: restart requested\n", stderr);
    call.resolver.resolve("null");
    return true;
  }
};

HttpResponse channel(const HttpRequest& request, std::string_view id_text, Host& host) {
  if (!authorized(request, host)) return text_response(401, "missing or wrong token");
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
  if (id_text.empty() || error != std::errc() || end != id_text.data() + id_text.size()) {
    return text_response(400, "malformed channel id");
  }
  std::string body = "[";
  for (const std::string& message : host.channels.take(id, kChannelWait)) {
    if (body.size() > 1) body += ',';
    body += message;
  }
  body += ']';
  return json_response(200, std::move(body));
}

HttpResponse invoke(const HttpRequest& request, std::string_view encoded_name, Host& host) {
  if (!authorized(request, host)) return text_response(401, "missing or wrong token");
  std::optional<std::string> name = text::percent_decode(encoded_name);
  // Command names are UTF-8 text; the not-found answer repeats the name inside a JSON string.
  if (!name || text::to_valid_utf8(*name) != *name)
    return text_response(400, "malformed command name");

  auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  std::future<std::pair<bool, std::string>> answered = answer->get_future();
  shell::Call call{*name, shell::payload_from_text(request.body),
                   shell::Resolver([answer](bool ok, std::string json) {
                     answer->set_value({ok, std::move(json)});
                   }),
                   host.app, [&host](std::uint64_t id, std::string message) {
                     host.channels.post(id, std::move(message));
                   }};
  const shell::CommandRouter router(host.permissions, host.plugins, [&host](shell::Call& taken) {
    return app::dispatch_command(taken, host.state, host.services);
  });
  {
    std::lock_guard lock(host.dispatch_mutex);
    router.route(call, kPageSource);
  }
  // Asynchronous commands answer from the blocking pool; each call is answered exactly once.
  auto [ok, json] = answered.get();
  return json_response(ok ? 200 : 400, std::move(json));
}

}  // namespace

std::vector<std::unique_ptr<shell::Plugin>> devhost_plugins(
    std::shared_ptr<shell::Updater> updater) {
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  plugins.push_back(shell::make_updater_plugin(std::move(updater)));
  plugins.push_back(std::make_unique<AcknowledgedProcess>());
  return plugins;
}

HttpResponse respond(const HttpRequest& request, Host& host) {
  const std::string_view path = path_of(request.target);
  if (path.substr(0, kInvokePrefix.size()) == kInvokePrefix) {
    if (request.method != "POST") return text_response(405, "method not allowed");
    return invoke(request, path.substr(kInvokePrefix.size()), host);
  }
  if (path.substr(0, kChannelPrefix.size()) == kChannelPrefix) {
    if (request.method != "POST") return text_response(405, "method not allowed");
    return channel(request, path.substr(kChannelPrefix.size()), host);
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return text_response(405, "method not allowed");
  }
  std::optional<std::string> decoded = text::percent_decode(path);
  if (!decoded) return text_response(400, "malformed path");
  std::optional<PageFile> file = host.page ? host.page(*decoded) : std::nullopt;
  if (!file) return HttpResponse{404, "text/plain; charset=utf-8", "not found\n"};
  return HttpResponse{200, std::move(file->content_type),
                      std::string(file->bytes.begin(), file->bytes.end()),
                      std::move(file->content_policy)};
}

}  // namespace qh::devhost
