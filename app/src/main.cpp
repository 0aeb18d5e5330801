#include "app/src/startup/run.h"

int main() {
  qh::app::run();
}
