#include "app/src/startup/context_thread.h"

#include <pthread.h>

#include <optional>
#include <utility>

#include "shell/src/gtk/fatal.h"

namespace qh::app {
namespace {

struct ContextJob {
  const ContextFactory& factory;
  std::optional<shell::AssetSet> assets;
  std::optional<shell::AppContext> context;
};

void* run_job(void* data) {
  pthread_setname_np(pthread_self(), "build-context");
  auto& job = *static_cast<ContextJob*>(data);
  try {
    job.context = job.factory(std::move(*job.assets));
  } catch (...) {
    job.context.reset();
  }
  return nullptr;
}

}  // namespace

shell::AppContext build_on_context_thread(shell::AssetSet assets, const ContextFactory& factory,
                                          std::size_t stack_size) {
  ContextJob job{factory, std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) shell::fatal("unable to create thread with 8MiB stack");
  const bool created = pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
                       pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) shell::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) shell::fatal("the generated application context failed during creation");
  return std::move(*job.context);
}

}  // namespace qh::app
