#include "harness/xvfb.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/reporting_daemon.h"

namespace qh::shell::testing {
namespace {

pid_t server = 0;

void stop_server() {
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    server = 0;
  }
}

}  // namespace

void stop_display() {
  stop_server();
}

void ensure_display() {
  // A DISPLAY of the form ":N" counts only when its server's socket is there.
  if (const char* display = std::getenv("DISPLAY"); display != nullptr && display[0] != '\0') {
    const std::string name(display);
    if (name[0] != ':') return;
    const std::string number = name.substr(1, name.find('.') - 1);
    if (std::filesystem::exists("/tmp/.X11-unix/X" + number)) return;
  }
  // Xvfb writes the display number it chose once it accepts clients; what it reports on its
  // way about the displays it skipped does not matter. Without -noreset the server starts over
  // whenever its last client leaves and turns away whoever connects at that moment.
  const auto started = start_reporting_daemon([](const std::string& fd) {
    return std::vector<std::string>{"Xvfb",     "-displayfd", fd,  "-nolisten",  "tcp",
                                    "-noreset", "-screen",    "0", "1280x800x24"};
  });
  if (!started) throw std::runtime_error("Xvfb did not start");
  server = started->pid;
  std::atexit(stop_server);
  setenv("DISPLAY", (":" + started->line).c_str(), 1);
}

}  // namespace qh::shell::testing
