#include "shell/src/gtk/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qh::shell {

void fatal(std::string_view message) {
  const std::string line = std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace qh::shell
