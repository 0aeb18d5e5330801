#include "app/src/startup/command_line.h"
#include "app/src/startup/run.h"
#include "shell/src/gtk/frame_memory.h"

int main(int argc, char** argv) {
  qh::shell::keep_freed_memory_for_reuse();
  qh::app::run(qh::app::read_command_line(argc, argv));
}
