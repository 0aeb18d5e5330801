#pragma once

#include <gio/gio.h>

namespace qh::shell {

// Variables this process puts into its own environment to tune the toolkit, the web engine and
// the C library for its window (GL off, compositing off, the heap's thresholds). The web engine's
// helper processes inherit them; a program the window starts (the browser opened for sign-in)
// must not, so they are kept apart from the user's own.

// Sets `name` to `value` unless the user set it.
void set_own_variable(const char* name, const char* value);

// A launch context for other programs without the variables set_own_variable set. The caller
// owns the context.
GAppLaunchContext* launch_context_without_own_variables();

// Takes the variables set_own_variable set out of this process's environment, so that a program
// this process turns into (a restart) starts with the user's own and chooses again.
void forget_own_variables();

}  // namespace qh::shell
