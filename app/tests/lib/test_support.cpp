#include "app/tests/lib/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "app/src/lib/dispatcher.h"
#include "core/src/json/parse.h"
#include "core/src/vault/vault_file.h"

namespace qh::app::testing_support {

std::string CallOutcome::rejection_text() const {
  if (ok) return "<answered with " + json + ">";
  auto value = json::parse_value(json);
  if (!value || value->kind() != json::Value::Kind::String)
    return "<not a JSON string: " + json + ">";
  return value->as_string();
}

bool ScriptedRandom::fill(std::span<std::uint8_t> out) {
  if (fills_ >= fail_after_) return false;
  ++fills_;
  if (!batches_.empty()) {
    std::vector<std::uint8_t> batch = std::move(batches_.front());
    batches_.pop_front();
    EXPECT_EQ(batch.size(), out.size()) << "a scripted batch of the wrong size";
    std::memcpy(out.data(), batch.data(), std::min(batch.size(), out.size()));
    return true;
  }
  return sys::system_random().fill(out);
}

CommandHarness::CommandHarness() {
  services.random = &random;
  services.clock = &clock;
  // The cheapest costs Argon2 accepts: the tests are about the commands, not the key.
  services.new_vault_costs = vault::KdfParams{8, 1, 1};
}

shell::AppHandle CommandHarness::app() const {
  return shell::AppHandle("org.quillhaven.test", dir_.path(), nullptr);
}

CallOutcome CommandHarness::call(std::string_view name, std::string_view payload) {
  return call_with(
      shell::Call{std::string(name), shell::JsonPayload{std::string(payload)}, {}, app()});
}

CallOutcome CommandHarness::call_raw(std::string_view name, std::vector<std::uint8_t> bytes) {
  return call_with(shell::Call{std::string(name), shell::RawPayload{std::move(bytes)}, {}, app()});
}

CallOutcome CommandHarness::call_with(shell::Call call) {
  auto answers = std::make_shared<Answers>();
  call.resolver = shell::Resolver([answers](bool ok, std::string json) {
    std::lock_guard lock(answers->mutex);
    answers->list.emplace_back(ok, std::move(json));
    answers->changed.notify_all();
  });
  CallOutcome outcome;
  outcome.handled = dispatch_command(call, state, services);
  std::unique_lock lock(answers->mutex);
  if (outcome.handled) {
    // Asynchronous commands answer from the pool; synchronous ones have answered already.
    answers->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return !answers->list.empty(); });
  }
  outcome.answer_count = answers->list.size();
  if (!answers->list.empty()) {
    outcome.ok = answers->list.front().first;
    outcome.json = answers->list.front().second;
  }
  return outcome;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t file_revision(const std::filesystem::path& vault_file) {
  auto file = vault::read_vault_file_document(read_file(vault_file));
  EXPECT_TRUE(file.has_value()) << "vault file does not read";
  return file ? file->revision : 0;
}

}  // namespace qh::app::testing_support
