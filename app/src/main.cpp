#include "app/src/startup/command_line.h"
#include "app/src/startup/run.h"
#include "shell/src/gtk/engine_heap.h"

int main(int argc, char** argv) {
  qh::shell::allocate_engine_memory_through_malloc(argv);
  qh::app::run(qh::app::read_command_line(argc, argv));
}
