#include "harness/xvfb.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "harness/child_process.h"

namespace qh::testing {
namespace {

std::unique_ptr<ChildProcess> server;

void stop_server() {
  if (server) {
    // The script stops its X server on SIGTERM; a SIGKILL would leave that server behind.
    server->stop(SIGTERM, std::chrono::seconds(10));
    server.reset();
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
  // The script keeps the display until its standard input closes: should this process die
  // without its exit handler, the display goes with it.
  ChildCommand command({QH_PRIVATE_DISPLAY_SCRIPT});
  command.keep_input = true;
  auto started = std::make_unique<ChildProcess>(std::move(command));
  const auto line = started->first_line();
  if (!line || !line->starts_with(':')) throw std::runtime_error("Xvfb did not start");
  server = std::move(started);
  std::atexit(stop_server);
  setenv("DISPLAY", line->c_str(), 1);
}

}  // namespace qh::testing
