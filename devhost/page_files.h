#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::devhost {

struct PageFile {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
  std::string content_policy{};  // its Content-Security-Policy, the window's own
};

// Where GET requests are answered from: a request path (without query or fragment) to the
// file, or nothing for a 404.
using PageSource = std::function<std::optional<PageFile>(std::string_view path)>;

// The page packed into this build; answers nothing when the build packed no page.
PageSource embedded_page();

}  // namespace qh::devhost
