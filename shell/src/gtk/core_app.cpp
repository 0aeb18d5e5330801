#include "shell/src/gtk/core_app.h"

#include <string>

#include "core/src/json/writer.h"
#include "shell/src/gtk/context.h"

namespace qh::shell {
namespace {

std::string json_string(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

std::string version_text(const SemanticVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

class CoreAppModule final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }

  std::expected<void, std::string> initialize(PluginHost& host, std::string_view) override {
    host_ = &host;
    return {};
  }

  bool handle(std::string_view command, Call& call) override {
    const AppContext& context = host_->context();
    if (command == "version") {
      call.resolver.resolve(json_string(version_text(context.package.version)));
    } else if (command == "name") {
      call.resolver.resolve(json_string(context.package.name));
    } else if (command == "identifier") {
      call.resolver.resolve(json_string(context.config.identifier));
    } else {
      return false;
    }
    return true;
  }

 private:
  PluginHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_core_app_module() {
  return std::make_unique<CoreAppModule>();
}

}  // namespace qh::shell
