#include "app/tests/lib/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <random>

#include "app/src/lib/dispatcher.h"
#include "core/src/json/parse.h"
#include "core/src/vault/vault_file.h"

namespace qh::testing {

std::string CallOutcome::rejection_text() const {
  if (ok) return "<answered with " + json + ">";
  auto value = json::parse_value(json);
  if (!value || value->kind() != json::Value::Kind::String)
    return "<not a JSON string: " + json + ">";
  return std::string(value->as_string());
}

CommandHarness::CommandHarness() {
  services.random = &random;
  services.clock = &clock;
  // The cheapest costs Argon2 accepts: the tests are about the commands, not the key.
  services.new_vault_costs = vault::KdfParams{8, 1, 1};
  services.sessions = sync::program_session_store(kIdentifier);
}

shell::AppHandle CommandHarness::app() const {
  return shell::AppHandle(kIdentifier, dir_.path(), nullptr);
}

CallOutcome CommandHarness::call(std::string_view name, std::string_view payload) {
  // A pool of one thread for this call alone: a task queued after the command's own runs once
  // that has ended.
  auto tasks = std::make_shared<shell::BlockingPool>(1);
  return run(shell::Call{std::string(name),
                         shell::payload_from_text(payload),
                         {},
                         shell::AppHandle(kIdentifier, dir_.path(), tasks)},
             tasks.get());
}

CallOutcome CommandHarness::call_raw(std::string_view name, std::vector<std::uint8_t> bytes) {
  auto tasks = std::make_shared<shell::BlockingPool>(1);
  return run(shell::Call{std::string(name),
                         shell::RawPayload{std::move(bytes)},
                         {},
                         shell::AppHandle(kIdentifier, dir_.path(), tasks)},
             tasks.get());
}

CallOutcome CommandHarness::call_with(shell::Call call) {
  return run(std::move(call), nullptr);
}

CallOutcome CommandHarness::run(shell::Call call, shell::BlockingPool* tasks) {
  auto answers = std::make_shared<ReceivedAnswers>();
  call.resolver = shell::Resolver([answers](bool ok, std::string json) {
    std::lock_guard lock(answers->mutex);
    answers->list.emplace_back(ok, std::move(json));
    answers->changed.notify_all();
  });
  // The resolver passes on only the first answer; this copy counts every one.
  const shell::Resolver counted = call.resolver;
  const std::string name = call.name;  // an asynchronous command's task takes the call along
  CallOutcome outcome;
  outcome.handled = app::dispatch_command(call, state, services);
  if (outcome.handled) {
    std::unique_lock lock(answers->mutex);
    // Asynchronous commands answer from the pool; synchronous ones have answered already.
    answers->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return !answers->list.empty(); });
  }
  if (outcome.handled && tasks != nullptr) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> task_ended = ended->get_future();
    tasks->submit([ended] { ended->set_value(); });
    if (task_ended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the task of " << name << " did not end within 10 s";
    }
  }
  outcome.answer_count = counted.answer_count();
  std::lock_guard lock(answers->mutex);
  if (!answers->list.empty()) {
    outcome.ok = answers->list.front().first;
    outcome.json = answers->list.front().second;
  }
  return outcome;
}

std::uint64_t file_revision(const std::filesystem::path& vault_file) {
  auto file = vault::read_vault_file_document(read_file(vault_file));
  EXPECT_TRUE(file.has_value()) << "vault file does not read";
  return file ? file->revision : 0;
}

}  // namespace qh::testing
