// Saves one session through the program's store once it is told to, so that a test can have
// several programs save their first session at the same moment.
//
//   session_saver IDENTIFIER DATA_DIR READY_FD GO_FD
//
// Writes one byte to READY_FD, waits until GO_FD reaches its end, saves, and exits 0 when the
// save succeeded (1 with the error on standard error otherwise).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/src/sync/session_store.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int ready_fd = std::atoi(argv[3]);
  const int go_fd = std::atoi(argv[4]);
  const char byte = 1;
  if (::write(ready_fd, &byte, 1) != 1) return 2;
  ::close(ready_fd);
  char ignored;
  while (::read(go_fd, &ignored, 1) > 0) {
  }
  const qh::sync::Session session{"sub", "name", "access-token", "refresh-token", 1, 0};
  auto saved = qh::sync::program_session_store(argv[1])->save(argv[2], session);
  if (!saved) {
    std::fprintf(stderr, "%s\n", saved.error().c_str());
    return 1;
  }
  return 0;
}
