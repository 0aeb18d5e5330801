#include "app/src/startup/command_line.h"
#include "app/src/startup/run.h"
#include "shell/src/gtk/frame_memory.h"
#include "shell/src/gtk/web_process_heap.h"

int main(int argc, char** argv) {
  qh::shell::keep_freed_memory_for_reuse();
  qh::shell::wipe_freed_memory_in_engine_processes();
  qh::app::run(qh::app::read_command_line(argc, argv));
}
