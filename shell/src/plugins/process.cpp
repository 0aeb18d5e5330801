#include "shell/src/plugins/process.h"

#include "shell/src/ipc/keyed_args.h"

namespace qh::shell {
namespace {

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }

  std::expected<void, std::string> initialize(PluginHost& host, std::string_view) override {
    host_ = &host;
    return {};
  }

  bool handle(std::string_view command, Call& call) override {
    if (command == "exit") {
      const auto code = plugin_args(call, command).int32("code");
      if (!code) {
        call.resolver.reject_text(code.error());
      } else {
        call.resolver.resolve("null");
        host_->exit(*code);
      }
      return true;
    }
    if (command == "restart") {
      call.resolver.reject_text("Restart failed: " + host_->restart());
      return true;
    }
    return false;
  }

 private:
  PluginHost* host_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() {
  return std::make_unique<ProcessPlugin>();
}

}  // namespace qh::shell
