#include "app/src/startup/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace qh::app {
namespace {

shell::AssetSet no_assets() {
  return shell::AssetSet(shell::AssetTable{});
}

TEST(ContextThread, FactoryRunsOnANamedThreadWithTheLargeStack) {
  const pthread_t caller = pthread_self();
  bool on_other_thread = false;
  std::size_t stack = 0;
  std::string name;
  const auto context = build_on_context_thread(no_assets(), [&](shell::AssetSet assets) {
    on_other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    shell::AppContext made;
    made.config.product_name = "made there";
    made.assets = std::make_unique<shell::AssetSet>(std::move(assets));
    return made;
  });
  EXPECT_TRUE(on_other_thread);
  EXPECT_GE(stack, kContextStackSize);
  EXPECT_EQ(name, "build-context");
  EXPECT_EQ(context.config.product_name, "made there");
  EXPECT_NE(context.assets, nullptr);
}

TEST(ContextThreadDeathTest, FailedConstructionEndsTheProgram) {
  EXPECT_EXIT(build_on_context_thread(no_assets(),
                                      [](shell::AssetSet) -> shell::AppContext {
                                        throw std::runtime_error("the version does not parse");
                                      }),
              ::testing::ExitedWithCode(101),
              "^the generated application context failed during creation\n$");
}

TEST(ContextThreadDeathTest, ThreadThatCannotBeCreatedEndsTheProgram) {
  EXPECT_EXIT(build_on_context_thread(
                  no_assets(), [](shell::AssetSet) { return shell::AppContext{}; },
                  std::numeric_limits<std::size_t>::max() / 2),
              ::testing::ExitedWithCode(101), "^unable to create thread with 8MiB stack\n$");
}

}  // namespace
}  // namespace qh::app
