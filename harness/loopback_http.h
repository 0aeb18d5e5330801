#pragma once

// A plain HTTP/1.1 client for tests, on the platform's loopback sockets: one request on a new
// connection to 127.0.0.1, read to the end of the connection. For talking to the fakes, to
// devhost or to a loopback listener without the program's own client.

#include <cstdint>
#include <string>
#include <string_view>

namespace qh::testing {

struct HttpAnswer {
  int status = 0;    // 0 when no HTTP answer came
  std::string head;  // status line and headers
  std::string body;
};

// How long the answer may pause before the client gives up on it.
inline constexpr int kAnswerPauseSeconds = 15;

// Sends `request` exactly as given to 127.0.0.1:`port`, closes the sending side (so that a
// server reading a body sent short sees its end), and reads the whole answer.
HttpAnswer send_raw_request(std::uint16_t port, std::string_view request);

// One request to a loopback URL (http://127.0.0.1:PORT/...) with Host, Connection: close and
// Content-Length; `extra_headers` are whole lines, each ended by CR LF. The sending side stays
// open: a server that saw it close would drop a request it still holds.
HttpAnswer http_request(std::string_view url, std::string_view method = "GET",
                        std::string_view body = "", std::string_view extra_headers = "");

// The port of a loopback URL (http://127.0.0.1:PORT...), 0 when it is not one.
std::uint16_t loopback_port(std::string_view url);

}  // namespace qh::testing
