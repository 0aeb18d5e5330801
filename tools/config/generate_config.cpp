// Writes the compiled-in configuration as one C++ source of static data:
//
//   qh_generate_config CONFIG.json MANIFESTS.json GRANTS.json ICON.ico OUTPUT.cpp
//
// The output is rewritten only when it changes, so that an unchanged document does not rebuild
// its dependants.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/config/config_source.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "qh_generate_config: " << message << "\n";
  std::exit(1);
}

std::string read_input(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot read ") + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) fail("usage: qh_generate_config CONFIG MANIFESTS GRANTS ICON OUTPUT");
  const std::string config = read_input(argv[1]);
  const std::string manifests = read_input(argv[2]);
  const std::string grants = read_input(argv[3]);
  const std::string icon = read_input(argv[4]);
  const qh::config::ConfigInputs inputs{
      .config = config,
      .manifests = manifests,
      .grants = grants,
      .icon = std::vector<std::uint8_t>(icon.begin(), icon.end()),
  };
  auto source = qh::config::config_source(inputs);
  if (!source) fail(source.error());

  const char* output = argv[5];
  {
    std::ifstream previous(output, std::ios::binary);
    if (previous) {
      std::ostringstream text;
      text << previous.rdbuf();
      if (text.str() == *source) return 0;
    }
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << *source;
  out.close();
  if (!out) fail(std::string("cannot write ") + output);
  return 0;
}
