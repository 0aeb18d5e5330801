#include "net/src/origin.h"

#include <gtest/gtest.h>

namespace qh::net {
namespace {

TEST(Origin, SchemeHostAndPortMakeTheOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"https://api.example/vault/v1/blob", "https://api.example/oauth/token?x=1", true},
      {"https://api.example/x", "https://API.Example/y", true},
      {"HTTPS://api.example/x", "https://api.example/y", true},
      {"https://api.example/x", "https://api.example:443/x", true},
      {"http://127.0.0.1/x", "http://127.0.0.1:80/x", true},
      {"http://127.0.0.1:4000/a", "http://127.0.0.1:4000/b#f", true},
      {"https://user:pw@api.example/x", "https://api.example/x", true},
      {"http://127.0.0.1:4000/a", "http://127.0.0.1:4001/a", false},
      {"https://api.example/x", "http://api.example/x", false},
      {"https://api.example/x", "https://api.example:80/x", false},
      {"http://api.example:443/x", "https://api.example/x", false},
      {"https://api.example/x", "https://evil.example/x", false},
      {"https://api.example/x", "https://api.example.evil/x", false},
      {"http://127.0.0.1:4000/x", "http://localhost:4000/x", false},
      {"https://api.example/x", "ftp://api.example/x", false},
      {"https://api.example/x", "/relative", false},
      {"https://api.example/x", "", false},
      {"http://[::1/x", "http://[::1/x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(same_origin(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(Origin, ALocationIsResolvedAgainstTheRedirectedUrl) {
  const char* base = "http://127.0.0.1:4000/vault/v1/blob?x=1";
  const std::pair<const char*, const char*> cases[] = {
      {"/vault/v1/moved", "http://127.0.0.1:4000/vault/v1/moved"},
      {"moved?y=2", "http://127.0.0.1:4000/vault/v1/moved?y=2"},
      {"../meta", "http://127.0.0.1:4000/vault/meta"},
      {"?loop=2", "http://127.0.0.1:4000/vault/v1/blob?loop=2"},
      {"//127.0.0.1:4001/x", "http://127.0.0.1:4001/x"},
      {"https://api.example/v1", "https://api.example/v1"},
      {"/a b", "http://127.0.0.1:4000/a%20b"},
  };
  for (const auto& [location, resolved] : cases) {
    EXPECT_EQ(resolve_location(base, location), std::optional<std::string>(resolved)) << location;
  }
  for (const char* bad : {"", "http://[::1/x", "http://127.0.0.1:99999/x"}) {
    EXPECT_EQ(resolve_location(base, bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace qh::net
