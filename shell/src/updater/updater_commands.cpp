#include "shell/src/updater/updater_commands.h"

#include <utility>

#include "shell/src/ipc/keyed_args.h"

namespace qh::shell {
namespace {

std::expected<std::uint32_t, std::string> rid_arg(const Call& call, std::string_view command) {
  auto rid = plugin_args(call, command).int32("rid");
  if (!rid) return std::unexpected(rid.error());
  if (*rid < 0) return std::unexpected("no update has the resource id " + std::to_string(*rid));
  return static_cast<std::uint32_t>(*rid);
}

void answer(const Resolver& resolver, const std::expected<void, std::string>& done) {
  if (done) {
    resolver.resolve("null");
  } else {
    resolver.reject_text(done.error());
  }
}

}  // namespace

bool serve_updater_command(std::string_view command, Call& call,
                           const std::shared_ptr<Updater>& updater) {
  const bool downloads = command == "download" || command == "download_and_install";
  if (command != "check" && command != "install" && !downloads) return false;

  if (command == "check") {
    call.app.spawn_blocking([updater, resolver = call.resolver] {
      auto record = updater->check();
      if (record) {
        resolver.resolve(std::move(*record));
      } else {
        resolver.reject_text(record.error());
      }
    });
    return true;
  }
  const auto rid = rid_arg(call, command);
  if (!rid) {
    call.resolver.reject_text(rid.error());
    return true;
  }
  if (command == "install") {
    call.app.spawn_blocking([updater, rid = *rid, resolver = call.resolver] {
      answer(resolver, updater->install(rid));
    });
    return true;
  }
  const auto channel = plugin_args(call, command).channel("onEvent");
  if (!channel) {
    call.resolver.reject_text(channel.error());
    return true;
  }
  DownloadListener listener = [send = call.channels, id = *channel](const DownloadEvent& event) {
    if (send) send(id, download_event_json(event));
  };
  call.app.spawn_blocking([updater, rid = *rid, listener = std::move(listener),
                           install = command == "download_and_install", resolver = call.resolver] {
    answer(resolver, install ? updater->download_and_install(rid, listener)
                             : updater->download(rid, listener));
  });
  return true;
}

}  // namespace qh::shell
