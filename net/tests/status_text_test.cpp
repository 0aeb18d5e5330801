#include "net/src/status_text.h"

#include <gtest/gtest.h>

namespace qh::net {
namespace {

TEST(StatusText, CodeBlankAndTheRegistrysPhrase) {
  const std::pair<int, const char*> cases[] = {
      {200, "200 OK"},
      {299, "299 <unknown status code>"},
      {304, "304 Not Modified"},
      {306, "306 <unknown status code>"},
      {400, "400 Bad Request"},
      {404, "404 Not Found"},
      {409, "409 Conflict"},
      {413, "413 Content Too Large"},
      {416, "416 Range Not Satisfiable"},
      {418, "418 <unknown status code>"},
      {421, "421 Misdirected Request"},
      {422, "422 Unprocessable Content"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {511, "511 Network Authentication Required"},
      {599, "599 <unknown status code>"},
      {0, "0 <unknown status code>"},
      {1000, "1000 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text) << status;
}

// Every assigned code from the registry, so a slip in the table (a typo, a lost row, an old
// phrase such as "Payload Too Large") shows.
TEST(StatusText, TheWholeRegistry) {
  const std::pair<int, const char*> registry[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  int assigned = 0;
  for (const auto& [status, phrase] : registry) EXPECT_EQ(reason_phrase(status), phrase) << status;
  for (int status = 0; status < 1000; ++status) {
    if (!reason_phrase(status).empty()) ++assigned;
  }
  EXPECT_EQ(assigned, static_cast<int>(std::size(registry)));
}

}  // namespace
}  // namespace qh::net
