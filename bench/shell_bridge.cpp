// The desktop shell as the program assembles it, with the real page, under X (a private Xvfb
// when DISPLAY is unset): how long from entering main until the page's first command reaches the
// dispatcher, and how long one command round trip through the real bridge (is_unlocked, from the
// page's postMessage to its promise settling) takes on average over 1,000 calls in a row.
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/src/lib/app_state.h"
#include "app/src/lib/dispatcher.h"
#include "app/src/startup/build_context.h"
#include "app/src/sync/session_store.h"
#include "core/src/json/value.h"
#include "harness/xvfb.h"
#include "shell/src/assets/embedded.h"
#include "shell/src/gtk/app.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/plugins/process.h"
#include "shell/src/plugins/updater_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalls = 1000;

// Waits for the page's own start-up, then calls is_unlocked kCalls times, one after the other,
// and reports the total through a command of the benchmark's own.
const char* const kRoundTripScript = R"js(
window.addEventListener('load', () => setTimeout(async () => {
  const ipc = window.webkit.messageHandlers.ipc;
  const message = JSON.stringify({ cmd: 'is_unlocked', payload: {} });
  const start = performance.now();
  for (let i = 0; i < CALLS; i++) await ipc.postMessage(message);
  const ms = performance.now() - start;
  ipc.postMessage(JSON.stringify({ cmd: 'bench_report', payload: { ms } }));
}, 500));
)js";

// Adds the measuring script to the page; has no commands.
class RoundTripProbe final : public qh::shell::Plugin {
 public:
  RoundTripProbe() : script_(kRoundTripScript) {
    script_.replace(script_.find("CALLS"), 5, std::to_string(kCalls));
  }
  std::string_view name() const override { return "bench"; }
  std::expected<void, std::string> initialize(qh::shell::PluginHost&, std::string_view) override {
    return {};
  }
  std::string_view init_script() const override { return script_; }
  bool handle(std::string_view, qh::shell::Call&) override { return false; }

 private:
  std::string script_;
};

}  // namespace

int main() {
  const auto entered = Clock::now();
  qh::testing::ensure_display();
  // The display server's own start is not the program's start-up.
  const auto started = Clock::now();
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("qh-bench-" + std::to_string(getpid()));
  setenv("XDG_DATA_HOME", data.c_str(), 1);

  std::optional<Clock::time_point> first_command;
  std::optional<double> round_trip_ms;
  qh::shell::App* running = nullptr;

  qh::shell::Builder builder;
  builder.plugin(qh::shell::make_opener_plugin())
      .plugin(qh::shell::make_updater_plugin())
      .plugin(qh::shell::make_process_plugin())
      .plugin(std::make_unique<RoundTripProbe>());
  qh::app::AppState& state = builder.manage<qh::app::AppState>();
  qh::shell::AppContext context =
      qh::app::build_context(qh::shell::AssetSet(qh::shell::embedded_asset_table()));
  qh::app::Services services;
  services.sessions = qh::sync::program_session_store(context.config.identifier);
  builder.invoke_handler([&](qh::shell::Call& call) {
    if (!first_command) first_command = Clock::now();
    if (call.name == "bench_report") {
      const qh::json::Value* ms = std::get<qh::shell::JsonPayload>(call.payload).value.find("ms");
      if (ms != nullptr && ms->kind() == qh::json::Value::Kind::Float)
        round_trip_ms = ms->as_float();
      if (ms != nullptr && ms->kind() == qh::json::Value::Kind::UInt)
        round_trip_ms = static_cast<double>(ms->as_uint());
      call.resolver.resolve("null");
      running->exit(0);
      return true;
    }
    return qh::app::dispatch_command(call, state, services);
  });
  auto app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "bench: %s\n", app.error().c_str());
    return 1;
  }
  running = app->get();
  // Nothing hangs for ever: without an answer in 60 s the figures say so.
  g_timeout_add_seconds(
      60,
      [](gpointer self) -> gboolean {
        static_cast<qh::shell::App*>(self)->exit(1);
        return G_SOURCE_REMOVE;
      },
      running);
  const int code = running->run_loop();

  std::size_t compressed = 0;
  for (const auto& entry : qh::shell::embedded_asset_table().entries)
    compressed += entry.data.size();
  if (first_command) {
    std::printf("start-up to the page's first command: %.1f ms (goal under 1000 ms)\n",
                std::chrono::duration<double, std::milli>(*first_command - started).count());
  } else {
    std::printf("start-up: the page sent no command\n");
  }
  if (round_trip_ms) {
    std::printf(
        "is_unlocked round trip through the bridge: %.3f ms on average over %d calls (goal under 2 "
        "ms)\n",
        *round_trip_ms / kCalls, kCalls);
  } else {
    std::printf("round trip: no report from the page\n");
  }
  std::printf("embedded asset set: %zu compressed bytes in %zu files\n", compressed,
              qh::shell::embedded_asset_table().entries.size());
  std::printf("(Xvfb start excluded: %.1f ms)\n",
              std::chrono::duration<double, std::milli>(started - entered).count());
  std::filesystem::remove_all(data);
  std::fflush(nullptr);
  qh::testing::stop_display();
  std::_Exit(code == 0 && first_command && round_trip_ms ? 0 : 1);
}
