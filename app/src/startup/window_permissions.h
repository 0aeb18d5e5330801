#pragma once

#include "shell/src/permissions/table.h"

namespace qh::app {

// The resolved permissions of the program's windows from the compiled-in configuration: the
// grants of the main window, the plugins' global scopes and the manifests. The window and
// devhost route plugin calls past this one table.
shell::PermissionTable main_window_permissions();

}  // namespace qh::app
