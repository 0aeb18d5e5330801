#include "shell/src/plugins/updater_plugin.h"

#include "shell/src/updater/updater_commands.h"

namespace qh::shell {
namespace {

class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(std::shared_ptr<Updater> configured) : updater_(std::move(configured)) {}

  std::string_view name() const override { return "updater"; }

  std::expected<void, std::string> initialize(PluginHost& host,
                                              std::string_view settings) override {
    if (updater_) return {};
    auto parsed = parse_updater_settings(settings);
    if (!parsed) return std::unexpected("updater settings: " + parsed.error());
    UpdaterConfig config;
    config.endpoints = std::move(parsed->endpoints);
    config.key = *parse_minisign_public_key(parsed->pubkey);
    config.target = host.executable();
    updater_ = std::make_shared<Updater>(std::move(config));
    return {};
  }

  bool handle(std::string_view command, Call& call) override {
    return serve_updater_command(command, call, updater_);
  }

 private:
  std::shared_ptr<Updater> updater_;
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin() {
  return std::make_unique<UpdaterPlugin>(nullptr);
}

std::unique_ptr<Plugin> make_updater_plugin(std::shared_ptr<Updater> configured) {
  return std::make_unique<UpdaterPlugin>(std::move(configured));
}

}  // namespace qh::shell
