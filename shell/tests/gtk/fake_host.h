#pragma once

#include <optional>
#include <string>

#include "shell/src/gtk/context.h"
#include "shell/src/ipc/plugin.h"
#include "shell/src/permissions/table.h"

namespace qh::testing {

// A plugin host that records what the plugins ask of it.
class FakeHost final : public shell::PluginHost {
 public:
  const shell::AppContext& context() const override { return context_; }
  const shell::Scope* global_scope(std::string_view plugin) const override {
    return context_.permissions.global_scope(plugin);
  }
  void exit(int code) override { exit_code = code; }
  std::string restart() override {
    ++restarts;
    return "no such file";
  }

  const std::string& executable() const override { return executable_; }

  shell::AppContext context_;
  std::string executable_ = "/nonexistent/quillhaven";
  std::optional<int> exit_code;
  int restarts = 0;
};

}  // namespace qh::testing
