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

// Exactly the registered codes have a phrase: a lost row, or one for a reserved or temporary
// code, shows here.
TEST(StatusText, PhrasesForExactlyTheRegisteredCodes) {
  const std::pair<int, int> registered[] = {{100, 103}, {200, 208}, {226, 226}, {300, 305},
                                            {307, 308}, {400, 417}, {421, 426}, {428, 429},
                                            {431, 431}, {451, 451}, {500, 508}, {510, 511}};
  for (int status = 0; status < 1000; ++status) {
    bool listed = false;
    for (const auto& [first, last] : registered)
      listed = listed || (status >= first && status <= last);
    EXPECT_EQ(!reason_phrase(status).empty(), listed) << status;
  }
}

// The phrases that the current registry changed, and some that are easily mistyped.
TEST(StatusText, CurrentPhrasesNotOlderOnes) {
  const std::pair<int, const char*> cases[] = {
      {203, "Non-Authoritative Information"},
      {207, "Multi-Status"},
      {226, "IM Used"},
      {408, "Request Timeout"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {505, "HTTP Version Not Supported"},
      {510, "Not Extended"},
      {103, "Early Hints"},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(reason_phrase(status), phrase) << status;
}

}  // namespace
}  // namespace qh::net
