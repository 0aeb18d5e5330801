#include "shell/tests/gtk/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  server = fork();
  if (server == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // Xvfb reports the displays it skipped on its way; only the number it chose matters.
    if (FILE* quiet = std::freopen("/dev/null", "w", stderr); quiet == nullptr) _exit(127);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "1280x800x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number it chose once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  std::atexit(stop_server);
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

}  // namespace qh::shell::testing
