#pragma once

namespace qh::app {

struct StartOptions {
  // A WebDriver client started the program and drives its window.
  bool automation = false;
};

// The shipped program takes no arguments and ignores whatever it is given. Development and test
// builds know one flag, "--automation", which the WebDriver tests pass.
StartOptions read_command_line(int argc, char** argv);

}  // namespace qh::app
