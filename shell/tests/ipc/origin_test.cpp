#include "shell/src/ipc/origin.h"

#include <gtest/gtest.h>

namespace qh::shell {
namespace {

TEST(Origin, OnlyTheProgramsOwnOriginIsLocal) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"quillhaven://localhost/", true},
      {"quillhaven://localhost/index.html?x#y", true},
      {"quillhaven://localhost", true},
      {"QUILLHAVEN://LocalHost/a", true},
      {"quillhaven://localhost.evil.example/", false},
      {"quillhaven://localhost:8080/", false},
      {"quillhaven://user@localhost/", false},
      {"quillhaven://other/", false},
      {"quillhaven:localhost/", false},
      {"https://localhost/", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_origin(c.uri), c.own) << c.uri;
  EXPECT_EQ(app_url("index.html"), "quillhaven://localhost/index.html");
  EXPECT_EQ(app_url("/index.html"), "quillhaven://localhost/index.html");
}

TEST(Origin, ExternalSchemesAreThoseOfTheOpenersScope) {
  for (const char* uri : {"https://a", "HTTP://a", "mailto:x@y", "tel:+49"}) {
    EXPECT_TRUE(is_external_scheme(uri)) << uri;
  }
  for (const char* uri : {"file:///etc/passwd", "javascript:alert(1)", "ftp://a",
                          "quillhaven://localhost/", "nocolon"}) {
    EXPECT_FALSE(is_external_scheme(uri)) << uri;
  }
}

}  // namespace
}  // namespace qh::shell
