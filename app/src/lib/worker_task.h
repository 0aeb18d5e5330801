#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace qh::app {

// The text of a worker task that failed: "task {id} panicked with message {message}", the
// message quoted and escaped, or "task {id} panicked" when the failure carries none.
std::string worker_failure_text(std::uint64_t task_id, const std::string* message);

// The next task number; every worker of the program gets its own.
std::uint64_t next_worker_task_id();

// Runs the blocking work of an asynchronous command as a worker task. A failure that escapes
// the work (an exception: the HTTP client could not be built, memory ran out) becomes the
// worker-failure text; every other result passes through unchanged.
template <class T, class Work>
std::expected<T, std::string> run_worker(Work&& work) {
  const std::uint64_t id = next_worker_task_id();
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& failure) {
    const std::string message = failure.what();
    return std::unexpected(worker_failure_text(id, &message));
  } catch (...) {
    return std::unexpected(worker_failure_text(id, nullptr));
  }
}

}  // namespace qh::app
