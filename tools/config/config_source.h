#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace qh::config {

// The documents the compiled-in configuration is made from, as read from their files.
struct ConfigInputs {
  std::string_view config;         // app/quillhaven.json
  std::string_view manifests;      // the shell's permission manifests
  std::string_view grants;         // the main window's grants
  std::vector<std::uint8_t> icon;  // app/icons/icon.ico
};

// The C++ source that defines the data of app/src/startup/config_data.h, or a message naming the
// first value that is broken ("quillhaven.json: app.windows.0.width must be a number"). Every value
// is checked here, so that a broken document fails the build and not the program.
std::expected<std::string, std::string> config_source(const ConfigInputs& inputs);

}  // namespace qh::config
