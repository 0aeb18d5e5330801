#include "app/src/startup/run.h"

#include <optional>
#include <utility>

#include "app/src/files/file_size_signal.h"
#include "app/src/files/folder_lock.h"
#include "app/src/lib/app_state.h"
#include "app/src/lib/dispatcher.h"
#include "app/src/lib/vault_commands.h"
#include "app/src/startup/build_context.h"
#include "app/src/startup/context_thread.h"
#include "app/src/startup/desktop_opener.h"
#include "app/src/sync/session_store.h"
#include "shell/src/assets/embedded.h"
#include "shell/src/gtk/app.h"
#include "shell/src/gtk/clipboard_guard.h"
#include "shell/src/gtk/fatal.h"
#include "shell/src/gtk/opener.h"
#include "shell/src/plugins/process.h"
#include "shell/src/plugins/updater_plugin.h"

namespace qh::app {

void run(const StartOptions& options) {
  files::ignore_file_size_signal();
  shell::Builder builder;
  builder.plugin(shell::make_opener_plugin())
      .plugin(shell::make_updater_plugin())
      .plugin(shell::make_process_plugin());
  AppState& state = builder.manage<AppState>();
  // The sign-in opens its page in the user's browser through the desktop's default handler.
  // run() never returns, so the services live as long as every task that uses them.
  Services services;
  services.sign_in.open_url = desktop_opener();
  builder.invoke_handler(
      [&state, &services](shell::Call& call) { return dispatch_command(call, state, services); });
  // A new page starts at the unlock screen: the vault the lost page had open is locked as the
  // lock command locks it (the window withdraws what that page copied itself).
  builder.on_page_lost([&state] { lock_vault(state); });
#ifdef QH_AUTOMATION
  if (options.automation) builder.allow_automation();
#else
  static_cast<void>(options);
#endif

  shell::AppContext context =
      build_on_context_thread(shell::AssetSet(shell::embedded_asset_table()), build_context);
  // No command runs before the application is built, so the store is in place for the first.
  services.sessions = sync::program_session_store(context.config.identifier);

  // Only the primary instance works on the data folder, and only while it holds the folder's
  // lock: a second window started without a session bus, or devhost on the same folder, stops
  // here. Making the folder first also turns an unusable data home into a clear message
  // before the web engine trips over it.
  std::optional<files::DataFolderLock> folder_lock;
  builder.single_instance(
      [&folder_lock, data = shell::AppHandle(context.config.identifier, std::nullopt, nullptr)] {
        auto folder = data.app_data_dir();
        if (!folder) {
          shell::fatal("Quillhaven kann nicht starten: Es ist kein Datenordner bekannt (" +
                       folder.error() + ").");
        }
        auto locked = files::lock_data_folder(*folder);
        if (!locked) shell::fatal("Quillhaven kann nicht starten: " + locked.error());
        folder_lock.emplace(std::move(*locked));
      });

  auto app = builder.build(std::move(context));
  if (!app) shell::fatal("error while running the Quillhaven application: " + app.error());
  // The engine keeps what a page showed and was typed into it, in memory the page cannot clear:
  // after a lock the page starts again in a new web process, and the old one's memory goes.
  services.after_lock = [raw = app->get()] {
    shell::withdraw_page_copies();
    raw->renew_pages();
  };
  (*app)->run([](shell::RunEvent) {});
}

}  // namespace qh::app
