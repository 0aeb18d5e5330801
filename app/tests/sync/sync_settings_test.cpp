#include "app/src/sync/sync_settings.h"

#include <gtest/gtest.h>

namespace qh::sync {
namespace {

TEST(AcceptableBaseUrl, PlainHttpOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://account.example", true},
      {"https://api.example/vault", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.3.4.5/vault", true},
      {"http://localhost:9/vault", true},
      {"http://[::1]:9", true},
      {"http://example.com", false},
      {"http://128.0.0.1", false},
      {"http://127.0.0.1.example.com", false},
      {"http://127.0.0.1@example.com/", false},
      {"https://user@example.com", false},
      {"ftp://127.0.0.1", false},
      {"https://", false},
      {"127.0.0.1:80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptable_base_url(c.url), c.accepted) << c.url;
}

}  // namespace
}  // namespace qh::sync
