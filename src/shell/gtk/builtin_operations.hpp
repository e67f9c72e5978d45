#pragma once

// The shell's built-in operations as this GTK shell carries them out. The caller has checked
// the permission set; an operation the shell does not carry out answers that it is not offered.

#include <nlohmann/json.hpp>

#include "shell/app_context.hpp"
#include "shell/dispatcher.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/permission_set.hpp"

namespace vantorelle::shell::gtk {

/// What the operations may use besides the calling window.
struct BuiltinServices {
  const AppContext* context = nullptr;
  /// Whether the native-dialog service was added to the shell.
  bool dialogs = false;
};

/// Runs `operation` for the page of `window`, answering through `reply` (dialogs answer later).
/// Main thread only.
void run_builtin_operation(const BuiltinOperation& operation, const BuiltinServices& services,
                           GtkWebWindow& window, const nlohmann::json& args, const Reply& reply);

}  // namespace vantorelle::shell::gtk
