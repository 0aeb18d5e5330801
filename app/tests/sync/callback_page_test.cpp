#include "app/src/sync/callback_page.h"

#include <gtest/gtest.h>

#include "net/src/html_response.h"

namespace qh::sync {
namespace {

TEST(CallbackPage, TheWaitingPageByteForByte) {
  EXPECT_EQ(
      net::html_response(callback_page(kPageTitle, kWaitingText)),
      "HTTP/1.1 200 OK\r\n"
      "Content-Type: text/html; charset=utf-8\r\n"
      "Content-Length: 335\r\n"
      "Connection: close\r\n"
      "\r\n"
      "<!doctype html><html><head><meta charset=utf-8><title>Quillhaven</title><style>"
      "body{background:#0e0f1a;color:#e8eaf6;font-family:system-ui;display:grid;"
      "place-items:center;height:100vh;margin:0}b{color:#7c5cff}</style></head><body>"
      "<div style=text-align:center><h2><b>Quillhaven</b></h2><p>Warte auf Anmeldung \xE2\x80\xA6"
      "</p></div></body></html>");
}

TEST(CallbackPage, ContentLengthCountsTheBodysBytes) {
  struct Case {
    std::string_view title;
    std::string_view text;
    const char* length;
  };
  const Case cases[] = {{kPageTitle, kWaitingText, "335"},
                        {kPageTitle, kSignedInText, "374"},
                        {kErrorTitle, kWrongStateText, "326"},
                        {kErrorTitle, kNoCodeText, "341"}};
  for (const Case& c : cases) {
    const std::string page = net::html_response(callback_page(c.title, c.text));
    const std::string head = std::string("Content-Length: ") + c.length + "\r\n";
    EXPECT_NE(page.find(head), std::string::npos) << c.text;
    const std::size_t body = page.find("\r\n\r\n") + 4;
    EXPECT_EQ(std::to_string(page.size() - body), c.length) << c.text;
    EXPECT_NE(page.find(std::string("<title>") + std::string(c.title) + "</title>"),
              std::string::npos);
    EXPECT_TRUE(
        page.ends_with(std::string("<p>") + std::string(c.text) + "</p></div></body></html>"));
  }
}

TEST(CallbackPage, TheTextsAsTheUserReadsThem) {
  EXPECT_EQ(kWaitingText, "Warte auf Anmeldung \u2026");
  EXPECT_EQ(kSignedInText, "Anmeldung erfolgreich \u2014 du kannst dieses Fenster schlie\u00DFen.");
  EXPECT_EQ(kWrongStateText, "Ung\u00FCltiger state.");
}

}  // namespace
}  // namespace qh::sync
