#include "app/src/startup/command_line.h"
#include "app/src/startup/run.h"

int main(int argc, char** argv) {
  qh::app::run(qh::app::read_command_line(argc, argv));
}
