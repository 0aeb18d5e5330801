#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qh::shell {

// Where a call comes from: the program's own embedded content, or anything else.
enum class ExecutionContext { local, remote };

// One way a command may be reached: from which kind of content, in which windows (glob
// patterns on the window label) and web views.
struct Grant {
  ExecutionContext context = ExecutionContext::local;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

// What a scoped command may act on: JSON values, each an object such as {"url":"https://*"}.
struct Scope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<Scope> scope;
};

// The permissions a core module or plugin declares, and its default set.
struct Manifest {
  std::string name;
  std::vector<std::string> default_set;
  std::map<std::string, Permission, std::less<>> permissions;
};

// A plugin command name split into its parts: "plugin:opener|open_url" is {"opener", "open_url"}.
struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};

// Nothing when `name` does not have the form "plugin:<name>|<command>" with both parts non-empty.
std::optional<PluginCommand> split_plugin_command(std::string_view name);

// The resolved permissions of the program's windows: built once at start-up, then only read,
// from any thread, without a lock.
struct PermissionTable {
  // Keyed by the full command name "plugin:<name>|<command>".
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
  // By plugin name; what every allowed call of that plugin carries.
  std::map<std::string, Scope, std::less<>> global_scopes;
  std::map<std::string, Manifest, std::less<>> manifests;

  // Whether `key` may be called from the window labelled `window` by content of `origin`: some
  // grant of it matches and no denial does.
  bool allows(std::string_view key, std::string_view window, ExecutionContext origin) const;

  const Scope* global_scope(std::string_view plugin) const;
};

}  // namespace qh::shell
