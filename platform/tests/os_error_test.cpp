#include "platform/src/os_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace qh::platform {
namespace {

TEST(OsError, TheMessageAloneAndTheDisplayTextWithTheNumber) {
  EXPECT_EQ(os_message(EADDRINUSE), "Address already in use");
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace qh::platform
