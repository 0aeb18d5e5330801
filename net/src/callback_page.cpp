#include "net/src/callback_page.h"

namespace qh::net {

std::string callback_page(std::string_view title, std::string_view text) {
  std::string body = "<!doctype html><html><head><meta charset=utf-8><title>";
  body += title;
  body +=
      "</title><style>body{background:#0e0f1a;color:#e8eaf6;font-family:system-ui;display:grid;"
      "place-items:center;height:100vh;margin:0}b{color:#7c5cff}</style></head><body><div "
      "style=text-align:center><h2><b>Quillhaven</b></h2><p>";
  body += text;
  body += "</p></div></body></html>";

  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

}  // namespace qh::net
