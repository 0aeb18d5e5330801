#include "app/src/lib/worker_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qh::app {
namespace {

TEST(WorkerTask, AResultPassesThrough) {
  auto ok = run_worker<int>([]() -> std::expected<int, std::string> { return 7; });
  EXPECT_EQ(ok, 7);
  auto failed = run_worker<int>(
      []() -> std::expected<int, std::string> { return std::unexpected(std::string("x")); });
  EXPECT_EQ(failed, std::unexpected(std::string("x")));
}

TEST(WorkerTask, AnEscapingFailureBecomesTheRuntimeText) {
  auto with_message = run_worker<int>([]() -> std::expected<int, std::string> {
    throw std::runtime_error("kein \"Client\"\n\x01");
  });
  ASSERT_FALSE(with_message);
  const std::string& text = with_message.error();
  ASSERT_TRUE(text.starts_with("task ")) << text;
  EXPECT_TRUE(text.ends_with(R"( panicked with message "kein \"Client\"\n\u{1}")")) << text;

  auto without = run_worker<int>([]() -> std::expected<int, std::string> { throw 5; });
  ASSERT_FALSE(without);
  EXPECT_TRUE(without.error().ends_with(" panicked")) << without.error();
  // Every worker has its own number.
  EXPECT_NE(text.substr(0, text.find(" panicked")),
            without.error().substr(0, without.error().find(" panicked")));
}

}  // namespace
}  // namespace qh::app
