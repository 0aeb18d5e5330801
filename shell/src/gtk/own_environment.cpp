#include "shell/src/gtk/own_environment.h"

#include <glib.h>

#include <vector>

namespace qh::shell {
namespace {

std::vector<const char*>& set_here() {
  static std::vector<const char*> names;
  return names;
}

}  // namespace

void set_own_variable(const char* name, const char* value) {
  if (g_getenv(name) != nullptr) return;
  g_setenv(name, value, TRUE);
  set_here().push_back(name);
}

GAppLaunchContext* launch_context_without_own_variables() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const char* name : set_here()) g_app_launch_context_unsetenv(context, name);
  return context;
}

void forget_own_variables() {
  for (const char* name : set_here()) g_unsetenv(name);
  set_here().clear();
}

}  // namespace qh::shell
