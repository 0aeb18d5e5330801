#include "net/src/html_response.h"

namespace qh::net {

std::string html_response(std::string_view html) {
  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  response += std::to_string(html.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += html;
  return response;
}

}  // namespace qh::net
