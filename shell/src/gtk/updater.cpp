#include "shell/src/gtk/updater.h"

#include <array>


namespace qh::shell {
namespace {

std::string updater_unavailable_text(std::string_view command) {
  return "The updater cannot " + std::string(command) +
         " in this version of the program; updates come with a later version";
}

class UpdaterPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "updater"; }

  std::expected<void, std::string> initialize(PluginHost&, std::string_view settings) override {
    auto parsed = parse_updater_settings(settings);
    if (!parsed) return std::unexpected("updater settings: " + parsed.error());
    settings_ = std::move(*parsed);
    return {};
  }

  bool handle(std::string_view command, Call& call) override {
    static constexpr std::array<std::string_view, 4> commands = {"check", "download", "install",
                                                                 "download_and_install"};
    for (const std::string_view known : commands) {
      if (command == known) {
        call.resolver.reject_text(updater_unavailable_text(command));
        return true;
      }
    }
    return false;
  }

 private:
  UpdaterSettings settings_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() {
  return std::make_unique<UpdaterPlugin>();
}

}  // namespace qh::shell
