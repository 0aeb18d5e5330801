#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/lib/app_state.h"
#include "app/src/lib/services.h"
#include "harness/fake_random.h"
#include "harness/file_contents.h"
#include "harness/fixed_clock.h"
#include "harness/temp_folder.h"
#include "shell/src/ipc/blocking_pool.h"
#include "shell/src/ipc/call.h"

namespace qh::testing {

// Every answer a call received, in order.
struct ReceivedAnswers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<bool, std::string>> list;
};

struct CallOutcome {
  bool handled = false;
  // Every answer the command gave, those the resolver ignored after the first included.
  std::size_t answer_count = 0;
  bool ok = false;
  std::string json;  // the body, or the rejection value

  // The rejection value as the text the page shows (the JSON string decoded).
  std::string rejection_text() const;
};

// The application identifier of the tests' handles and session store.
inline constexpr const char* kIdentifier = "org.quillhaven.test";

// The arguments of create_vault and unlock_vault with the tests' master password.
inline constexpr const char* kMasterPasswordArgs = R"({"masterPassword":"correct horse"})";

// The command environment of one test: a data folder, a state, a clock and services with
// cheap key derivation.
class CommandHarness {
 public:
  CommandHarness();

  // Dispatches `name` with the JSON `payload` text (or raw bytes) and waits for the answer of
  // an asynchronous command and for its task to end, so that a late second answer is counted.
  CallOutcome call(std::string_view name, std::string_view payload = "{}");
  CallOutcome call_raw(std::string_view name, std::vector<std::uint8_t> bytes);
  // As `call`, with the test's own call and its application handle; a task it starts is waited
  // for only until it answers.
  CallOutcome call_with(shell::Call call);

  shell::AppHandle app() const;
  std::filesystem::path vault_file() const { return dir_.path() / "vault.qhaven"; }
  std::filesystem::path data_dir() const { return dir_.path(); }

  app::AppState state;
  FixedClock clock{1'700'000'000};
  ScriptedRandom random;
  app::Services services;

 private:
  CallOutcome run(shell::Call call, shell::BlockingPool* tasks);

  TempFolder dir_;
};

// The revision counter written in a vault file.
std::uint64_t file_revision(const std::filesystem::path& vault_file);

}  // namespace qh::testing
