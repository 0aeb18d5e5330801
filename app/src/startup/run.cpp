#include "app/src/startup/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/src/lib/app_state.h"
#include "app/src/lib/dispatcher.h"
#include "app/src/startup/build_context.h"
#include "shell/src/assets/embedded.h"
#include "shell/src/gtk/app.h"
#include "shell/src/gtk/fatal.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/gtk/process.h"
#include "shell/src/gtk/updater.h"

namespace qh::app {
namespace {

// The construction of the context is one long function with thousands of small allocations;
// it gets a thread with a stack of its own size.
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<shell::AssetSet> assets;
  std::optional<shell::AppContext> context;
};

void* build_context_job(void* data) {
  pthread_setname_np(pthread_self(), "build-context");
  auto& job = *static_cast<ContextJob*>(data);
  try {
    job.context = build_context(std::move(*job.assets));
  } catch (...) {
    job.context.reset();
  }
  return nullptr;
}

shell::AppContext build_context_on_own_thread(shell::AssetSet assets) {
  ContextJob job{std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  const bool created = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, kContextStackSize) == 0 &&
                       pthread_create(&thread, &attributes, build_context_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) shell::fatal("the generated application context failed during creation");
  return std::move(*job.context);
}

}  // namespace

void run() {
  shell::Builder builder;
  builder.plugin(shell::make_opener_plugin())
      .plugin(shell::make_updater_plugin())
      .plugin(shell::make_process_plugin());
  AppState& state = builder.manage<AppState>();
  builder.invoke_handler([&state](shell::Call& call) { return dispatch_command(call, state); });

  shell::AppContext context =
      build_context_on_own_thread(shell::AssetSet(shell::embedded_asset_table()));

  auto app = builder.build(std::move(context));
  if (!app) shell::fatal("error while running the Quillhaven application: " + app.error());
  (*app)->run([](shell::RunEvent) {});
}

}  // namespace qh::app
