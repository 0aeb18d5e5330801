#include "app/src/files/file_size_signal.h"

#include <signal.h>

namespace qh::files {

namespace {

void let_the_write_fail(int) {}

}  // namespace

void ignore_file_size_signal() {
  // A handler that does nothing, not SIG_IGN: programs we start (the web engine's processes,
  // the browser) get the default back when they are executed, as a handler is not inherited.
  struct sigaction action{};
  action.sa_handler = let_the_write_fail;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qh::files
