// The environment that the engine's helper processes start with: malloc instead of the engine's
// allocator, the C library's free-time fill without its per-thread cache, whatever else the
// user or the program set kept, and nothing doubled when the program is executed again with it.
#include "shell/src/gtk/web_process_heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "harness/saved_environment.h"

namespace qh::shell {
namespace {

constexpr char kFill[] = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";

void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

struct Start {
  const char* what;
  std::optional<std::string> engine_switch;
  std::optional<std::string> tunables;
  std::string expected_switch;
  std::string expected_tunables;
};

TEST(WebProcessHeap, HelperProcessesStartWithTheFillAndWhateverElseWasSet) {
  const std::string fill = kFill;
  const Start starts[] = {
      {"nothing set", std::nullopt, std::nullopt, "1", fill},
      {"the program's own settings", std::nullopt, "glibc.malloc.trim_threshold=1", "1",
       "glibc.malloc.trim_threshold=1:" + fill},
      {"the user's switch", "yes", std::nullopt, "yes", fill},
      {"executed again", "1", "glibc.malloc.trim_threshold=1:" + fill, "1",
       "glibc.malloc.trim_threshold=1:" + fill},
  };
  for (const Start& start : starts) {
    testing::SavedEnvironment saved({"Malloc", "GLIBC_TUNABLES"});
    set_or_unset("Malloc", start.engine_switch);
    set_or_unset("GLIBC_TUNABLES", start.tunables);
    wipe_freed_memory_in_engine_processes();
    const char* engine_switch = std::getenv("Malloc");
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    ASSERT_NE(engine_switch, nullptr) << start.what;
    ASSERT_NE(tunables, nullptr) << start.what;
    EXPECT_EQ(engine_switch, start.expected_switch) << start.what;
    EXPECT_EQ(tunables, start.expected_tunables) << start.what;
  }
}

}  // namespace
}  // namespace qh::shell
