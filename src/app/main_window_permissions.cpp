/*
 * Passes the shell's built-in operations through one predicate and turns each accepted one into an
 * entry bound to the main window's label.
 */
#include "app/main_window_permissions.hpp"

#include <string>
#include <vector>

#include "app/app_identity.hpp"

namespace vantorelle {

shell::PermissionSet main_window_permissions() {
  auto granted = [](const shell::BuiltinOperation& op) {
    // An operation outside its default set falls through to the names below, so `set_size` is
    // granted whether or not it is a default.
    if (op.in_default_set && shell::is_core_family(op.family)) {
      return true;
    }
    if (op.family == "window") {
      return op.name == "set_size" || op.name == "start_dragging";
    }
    return op.family == "dialog" && (op.name == "open" || op.name == "message");
  };
  std::vector<shell::PermissionEntry> entries;
  for (const auto& op : shell::builtin_operations()) {
    if (granted(op)) {
      entries.push_back({shell::qualified_name(op), MAIN_WINDOW_LABEL, true});
    }
  }
  return shell::PermissionSet(std::move(entries));
}

}  // namespace vantorelle
