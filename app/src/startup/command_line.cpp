#include "app/src/startup/command_line.h"

#include <string_view>

namespace qh::app {

#ifdef QH_AUTOMATION

StartOptions read_command_line(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  return options;
}

#else

StartOptions read_command_line(int, char**) {
  return {};
}

#endif

}  // namespace qh::app
