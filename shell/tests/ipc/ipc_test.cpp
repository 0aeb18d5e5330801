#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness/saved_environment.h"
#include "shell/src/ipc/app_handle.h"
#include "shell/src/ipc/blocking_pool.h"
#include "shell/src/ipc/call.h"

namespace qh::shell {
namespace {

TEST(Resolver, TheFirstAnswerWinsAcrossThreads) {
  std::atomic<int> answers{0};
  std::string seen;
  Resolver resolver([&](bool, std::string json) {
    ++answers;
    seen = std::move(json);
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([resolver, i] {
      if (i % 2) {
        resolver.resolve(std::to_string(i));
      } else {
        resolver.reject_text("t" + std::to_string(i));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answers.load(), 1);
  EXPECT_EQ(resolver.answer_count(), 8u);
  EXPECT_TRUE(resolver.answered());
  EXPECT_FALSE(seen.empty());
}

TEST(Resolver, RejectTextIsAJsonString) {
  std::string value;
  bool ok = true;
  Resolver resolver([&](bool success, std::string json) {
    ok = success;
    value = std::move(json);
  });
  resolver.reject_text("a \"b\"\\\n\x01 ü");
  EXPECT_FALSE(ok);
  EXPECT_EQ(value, "\"a \\\"b\\\"\\\\\\n\\u0001 ü\"");
}

TEST(BlockingPool, FinishesEveryQueuedTaskBeforeItIsGone) {
  std::atomic<int> done{0};
  {
    BlockingPool pool(2);
    for (int i = 0; i < 100; ++i) pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 100);
}

TEST(BlockingPool, MayBeDroppedByItsOwnTask) {
  // The last handle to the pool can live in a task's capture (a call still in flight at exit).
  auto reset_returned = std::make_shared<std::promise<void>>();
  std::future<void> returned = reset_returned->get_future();
  auto pool = std::make_shared<BlockingPool>(2);
  std::weak_ptr<BlockingPool> watch = pool;
  pool->submit([pool = std::move(pool), reset_returned]() mutable {
    pool.reset();
    reset_returned->set_value();
  });
  // A pool that joined its own thread would end the program; one that waited for itself would
  // never return from the reset.
  ASSERT_EQ(returned.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(watch.expired());
}

TEST(AppHandle, DataFolderFollowsTheXdgRules) {
  const qh::testing::SavedEnvironment restore({"HOME", "XDG_DATA_HOME"});
  const AppHandle app("org.example.id", std::nullopt, nullptr);
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(app.app_data_dir(), std::filesystem::path("/data/org.example.id"));
  // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
  ::setenv("XDG_DATA_HOME", "relative", 1);
  EXPECT_EQ(app.app_data_dir(), std::filesystem::path("/home/u/.local/share/org.example.id"));
  const AppHandle overridden("id", std::filesystem::path("/given"), nullptr);
  EXPECT_EQ(overridden.app_data_dir(), std::filesystem::path("/given"));
}

}  // namespace
}  // namespace qh::shell
