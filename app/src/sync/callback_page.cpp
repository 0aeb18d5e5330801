#include "app/src/sync/callback_page.h"

namespace qh::sync {

std::string callback_page(std::string_view title, std::string_view text) {
  std::string page = "<!doctype html><html><head><meta charset=utf-8><title>";
  page += title;
  page +=
      "</title><style>body{background:#0e0f1a;color:#e8eaf6;font-family:system-ui;display:grid;"
      "place-items:center;height:100vh;margin:0}b{color:#7c5cff}</style></head><body><div "
      "style=text-align:center><h2><b>Quillhaven</b></h2><p>";
  page += text;
  page += "</p></div></body></html>";
  return page;
}

}  // namespace qh::sync
