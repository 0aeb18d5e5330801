// devhost: the real commands and state over HTTP on 127.0.0.1, for browser tests and
// development. Never installed.
//
//   devhost --data-dir DIR [--port N] [--update-endpoint URL] [--update-pubkey KEY]
//           [--update-ca FILE] [--update-target PATH] [--account-base-url URL]
//           [--vault-base-url URL] [--opener PROGRAM] [--sign-in-wait SECONDS]
//
// The updater asks URL for the update manifest, checks packages against KEY (the Base64 of a
// minisign public-key file), trusts the certificates in FILE instead of the system store and
// installs over PATH; without PATH it installs nothing, and it never replaces devhost itself.
// The service URLs replace the maker's (plain http only to loopback hosts); the sign-in opens
// its URL with PROGRAM URL (default xdg-open) and waits SECONDS for the browser (default 600).
//
// Prints one JSON line {"url":"http://127.0.0.1:PORT/#token=T","token":"T"} when ready and runs
// until SIGTERM or SIGINT.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/files/file_size_signal.h"
#include "app/src/files/folder_lock.h"
#include "app/src/startup/config_data.h"
#include "app/src/startup/window_permissions.h"
#include "app/src/sync/program_opener.h"
#include "app/src/sync/session_store.h"
#include "app/src/sync/sync_settings.h"
#include "core/src/sys/random.h"
#include "devhost/access_token.h"
#include "devhost/page_files.h"
#include "devhost/routes.h"
#include "devhost/server.h"
#include "shell/src/ipc/blocking_pool.h"
#include "shell/src/updater/updater.h"

namespace {

constexpr const char* kUsage =
    "usage: devhost --data-dir DIR [--port N] [--update-endpoint URL] [--update-pubkey KEY]\n"
    "               [--update-ca FILE] [--update-target PATH] [--account-base-url URL]\n"
    "               [--vault-base-url URL] [--opener PROGRAM] [--sign-in-wait SECONDS]\n";

struct Options {
  std::filesystem::path data_dir;
  std::uint16_t port = 0;
  qh::shell::UpdaterConfig updater;
  qh::sync::ServiceEndpoints endpoints;
  std::string opener = "xdg-open";
  std::chrono::seconds sign_in_wait = qh::sync::kDefaultSignInWait;
};

template <class Number>
std::optional<Number> whole_number(std::string_view text, Number max) {
  Number n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n > max) return std::nullopt;
  return n;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  bool have_dir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (arg == "--data-dir" && !value.empty()) {
      options.data_dir = std::filesystem::absolute(std::filesystem::path(value));
      have_dir = true;
    } else if (arg == "--update-endpoint") {
      options.updater.endpoints = {std::string(value)};
    } else if (arg == "--update-pubkey") {
      auto key = qh::shell::parse_minisign_public_key(value);
      if (!key) return std::nullopt;
      options.updater.key = *key;
    } else if (arg == "--update-ca") {
      options.updater.ca_file = std::filesystem::absolute(std::filesystem::path(value)).string();
    } else if (arg == "--update-target") {
      options.updater.target = std::filesystem::absolute(std::filesystem::path(value));
    } else if (arg == "--port") {
      auto port = whole_number<unsigned>(value, 65535);
      if (!port) return std::nullopt;
      options.port = static_cast<std::uint16_t>(*port);
    } else if (arg == "--account-base-url" && qh::sync::acceptable_base_url(value)) {
      options.endpoints.account_base_url = value;
    } else if (arg == "--vault-base-url" && qh::sync::acceptable_base_url(value)) {
      options.endpoints.vault_base_url = value;
    } else if (arg == "--opener" && !value.empty()) {
      options.opener = value;
    } else if (arg == "--sign-in-wait") {
      auto seconds = whole_number<std::uint64_t>(value, 24 * 3600);
      if (!seconds) return std::nullopt;
      options.sign_in_wait = std::chrono::seconds(*seconds);
    } else {
      return std::nullopt;
    }
  }
  if (!have_dir) return std::nullopt;
  return options;
}

int stop_pipe[2] = {-1, -1};

void request_stop(int) {
  const char byte = 1;
  // Nothing to do about a full pipe: one byte in it already stops the loop.
  [[maybe_unused]] ssize_t ignored = ::write(stop_pipe[1], &byte, 1);
}

bool install_stop_signals() {
  if (::pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action{};
  action.sa_handler = request_stop;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!install_stop_signals()) {
    std::fputs("devhost: cannot set up signal handling\n", stderr);
    return 1;
  }
  qh::files::ignore_file_size_signal();
  // Held until the process ends: no window or second devhost saves into this folder meanwhile.
  auto folder_lock = qh::files::lock_data_folder(options->data_dir);
  if (!folder_lock) {
    std::fprintf(stderr, "devhost: %s\n", folder_lock.error().c_str());
    return 1;
  }
  std::optional<std::string> token = qh::devhost::make_access_token(qh::sys::system_random());
  if (!token) {
    std::fputs("devhost: the random source failed\n", stderr);
    return 1;
  }
  auto listener = qh::devhost::listen_on_loopback(options->port);
  if (!listener) {
    std::fprintf(stderr, "devhost: %s\n", listener.error().c_str());
    return 1;
  }

  auto host = std::make_unique<qh::devhost::Host>();
  host->token = *token;
  host->own_origin = "http://127.0.0.1:" + std::to_string(listener->port);
  // The program's own identifier: it names the keyring entry of the session key, so that a data
  // folder's session opens alike under devhost and in the window (the data folder is given).
  const std::string identifier(qh::config::identifier);
  host->app = qh::shell::AppHandle(identifier, options->data_dir,
                                   std::make_shared<qh::shell::BlockingPool>());
  host->page = qh::devhost::embedded_page();
  host->permissions = qh::app::main_window_permissions();
  host->plugins = qh::devhost::devhost_plugins(
      std::make_shared<qh::shell::Updater>(std::move(options->updater)));
  host->services.sessions = qh::sync::program_session_store(identifier);
  host->services.endpoints = options->endpoints;
  host->services.sign_in.open_url = qh::sync::program_opener(options->opener);
  host->services.sign_in.wait_bound = options->sign_in_wait;

  std::printf("{\"url\":\"%s/#token=%s\",\"token\":\"%s\"}\n", host->own_origin.c_str(),
              token->c_str(), token->c_str());
  std::fflush(stdout);

  const bool drained = qh::devhost::serve(*listener, stop_pipe[0], *host);
  listener->fd.reset();
  if (!drained) {
    // A connection still waits on a command; the state cannot be released under it.
    std::_Exit(0);
  }
  host.reset();
  return 0;
}
