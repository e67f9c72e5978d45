/*
 * Answers which built-in operations exist and whether a page may call one of them. A constant
 * table gives each operation a family, a name and a flag for the family's default set; one
 * function finds a row from its dotted name, and another builds that name from a row.
 * PermissionSet::check looks only at the entries the set was built with and does not consult the
 * table, so the two are tied together only by the dotted text, which must be spelled the same in
 * both. The table is fixed at compile time and no function here changes state, so the calls may
 * come in any order.
 */
#include "shell/permission_set.hpp"

#include <algorithm>
#include <array>

namespace vantorelle::shell {
namespace {

// These flags reach callers through the rows only. No function here reads them, so changing one
// does not alter what PermissionSet::check answers for an existing set.
constexpr bool D = true;   // in the family's default set
constexpr bool X = false;  // only when granted on its own

// The length is deduced from the rows, so adding one needs no count to be updated. A family must
// not contain a dot, because find_builtin_operation splits at the first one. A family and name
// pair should occur once: the lookup stops at the first match, so a second row with another flag
// would be listed but never found.
constexpr std::array kOperations = std::to_array<BuiltinOperation>({
    // application information
    {"app", "bundle_type", D},
    {"app", "identifier", D},
    {"app", "name", D},
    {"app", "version", D},
    {"app", "shell_version", D},
    {"app", "supports_multiple_windows", D},
    {"app", "register_listener", D},
    {"app", "remove_listener", D},
    {"app", "hide", X},
    {"app", "show", X},
    {"app", "exit", X},
    {"app", "default_window_icon", X},
    {"app", "data_store_list", X},
    {"app", "data_store_remove", X},
    {"app", "profile_list", X},
    {"app", "profile_remove", X},
    {"app", "set_theme", X},
    {"app", "set_dock_visibility", X},
    // events
    {"event", "emit", D},
    {"event", "emit_to", D},
    {"event", "listen", D},
    {"event", "unlisten", D},
    // images
    {"image", "new", D},
    {"image", "from_bytes", D},
    {"image", "from_path", D},
    {"image", "rgba", D},
    {"image", "size", D},
    // menus
    {"menu", "new", D},
    {"menu", "create_default", D},
    {"menu", "get", D},
    {"menu", "items", D},
    {"menu", "append", D},
    {"menu", "prepend", D},
    {"menu", "insert", D},
    {"menu", "remove", D},
    {"menu", "remove_at", D},
    {"menu", "popup", D},
    {"menu", "text", D},
    {"menu", "set_text", D},
    {"menu", "is_checked", D},
    {"menu", "set_checked", D},
    {"menu", "is_enabled", D},
    {"menu", "set_enabled", D},
    {"menu", "set_icon", D},
    {"menu", "set_accelerator", D},
    {"menu", "set_as_app_menu", D},
    {"menu", "set_as_window_menu", D},
    {"menu", "set_as_help_menu", D},
    {"menu", "set_as_windows_menu", D},
    // paths
    {"path", "resolve_directory", D},
    {"path", "resolve", D},
    {"path", "join", D},
    {"path", "normalize", D},
    {"path", "dirname", D},
    {"path", "basename", D},
    {"path", "extname", D},
    {"path", "is_absolute", D},
    {"path", "resolve_external_binary", D},
    // resources
    {"resources", "close", D},
    // tray icons
    {"tray", "new", D},
    {"tray", "get_by_id", D},
    {"tray", "remove_by_id", D},
    {"tray", "set_icon", D},
    {"tray", "set_icon_as_template", D},
    {"tray", "set_icon_with_as_template", D},
    {"tray", "set_native_icon", D},
    {"tray", "set_menu", D},
    {"tray", "set_show_menu_on_left_click", D},
    {"tray", "set_show_menu_on_right_click", D},
    {"tray", "set_temp_dir_path", D},
    {"tray", "set_title", D},
    {"tray", "set_tooltip", D},
    {"tray", "set_visible", D},
    {"tray", "show_menu", D},
    {"tray", "rect", D},
    // web views
    {"webview", "get_all_webviews", D},
    {"webview", "position", D},
    {"webview", "size", D},
    {"webview", "internal_toggle_devtools", D},
    {"webview", "create", X},
    {"webview", "create_window", X},
    {"webview", "close", X},
    {"webview", "show", X},
    {"webview", "hide", X},
    {"webview", "reparent", X},
    {"webview", "print", X},
    {"webview", "clear_all_browsing_data", X},
    {"webview", "set_auto_resize", X},
    {"webview", "set_background_color", X},
    {"webview", "set_focus", X},
    {"webview", "set_position", X},
    {"webview", "set_size", X},
    {"webview", "set_zoom", X},
    // windows: the queries and the internal zoom toggle form the default set
    {"window", "get_all_windows", D},
    {"window", "available_monitors", D},
    {"window", "current_monitor", D},
    {"window", "primary_monitor", D},
    {"window", "monitor_from_point", D},
    {"window", "cursor_position", D},
    {"window", "inner_position", D},
    {"window", "outer_position", D},
    {"window", "inner_size", D},
    {"window", "outer_size", D},
    {"window", "scale_factor", D},
    {"window", "title", D},
    {"window", "theme", D},
    {"window", "is_always_on_top", D},
    {"window", "is_closable", D},
    {"window", "is_decorated", D},
    {"window", "is_enabled", D},
    {"window", "is_focused", D},
    {"window", "is_fullscreen", D},
    {"window", "is_maximizable", D},
    {"window", "is_maximized", D},
    {"window", "is_minimizable", D},
    {"window", "is_minimized", D},
    {"window", "is_resizable", D},
    {"window", "is_visible", D},
    {"window", "activity_name", D},
    {"window", "scene_identifier", D},
    {"window", "internal_toggle_maximize", D},
    {"window", "set_size", X},
    {"window", "start_dragging", X},
    {"window", "create", X},
    {"window", "destroy", X},
    {"window", "close", X},
    {"window", "show", X},
    {"window", "hide", X},
    {"window", "center", X},
    {"window", "maximize", X},
    {"window", "unmaximize", X},
    {"window", "minimize", X},
    {"window", "unminimize", X},
    {"window", "toggle_maximize", X},
    {"window", "request_user_attention", X},
    {"window", "start_resize_dragging", X},
    {"window", "set_always_on_bottom", X},
    {"window", "set_always_on_top", X},
    {"window", "set_background_color", X},
    {"window", "set_badge_count", X},
    {"window", "set_badge_label", X},
    {"window", "set_closable", X},
    {"window", "set_content_protected", X},
    {"window", "set_cursor_grab", X},
    {"window", "set_cursor_icon", X},
    {"window", "set_cursor_position", X},
    {"window", "set_cursor_visible", X},
    {"window", "set_decorations", X},
    {"window", "set_effects", X},
    {"window", "set_enabled", X},
    {"window", "set_focus", X},
    {"window", "set_focusable", X},
    {"window", "set_fullscreen", X},
    {"window", "set_fullscreen_on_monitor", X},
    {"window", "set_icon", X},
    {"window", "set_ignore_cursor_events", X},
    {"window", "set_max_size", X},
    {"window", "set_min_size", X},
    {"window", "set_size_constraints", X},
    {"window", "set_maximizable", X},
    {"window", "set_minimizable", X},
    {"window", "set_overlay_icon", X},
    {"window", "set_position", X},
    {"window", "set_progress_bar", X},
    {"window", "set_resizable", X},
    {"window", "set_shadow", X},
    {"window", "set_simple_fullscreen", X},
    {"window", "set_skip_taskbar", X},
    {"window", "set_theme", X},
    {"window", "set_title", X},
    {"window", "set_title_bar_style", X},
    {"window", "set_visible_on_all_workspaces", X},
    // native dialogs
    {"dialog", "message", D},
    {"dialog", "open", D},
    {"dialog", "save", D},
    // global hotkeys: the family's default set is empty
    {"global_shortcut", "register", X},
    {"global_shortcut", "register_all", X},
    {"global_shortcut", "unregister", X},
    {"global_shortcut", "unregister_all", X},
    {"global_shortcut", "is_registered", X},
});

// The size is written out and has to follow the list: with too few names the rest would be empty
// views, and is_core_family would then accept an empty family. The table's "dialog" and
// "global_shortcut" rows belong to families that are not listed here.
constexpr std::array<std::string_view, 9> kCoreFamilies = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};

}  // namespace

// Inverse of find_builtin_operation: the row with "window" and "set_title" gives
// "window.set_title", which finds the same row again. The views are copied into a new string, so
// the result does not depend on the row's lifetime.
std::string qualified_name(const BuiltinOperation& op) {
  return std::string(op.family) + "." + std::string(op.name);
}

// The comparison is exact and case-sensitive. A false answer does not mean that the family is
// unknown, since "dialog" has rows in the table and still gives false.
bool is_core_family(std::string_view family) {
  return std::find(kCoreFamilies.begin(), kCoreFamilies.end(), family) != kCoreFamilies.end();
}

// The span refers to the table itself, which has static storage, so it stays valid for the whole
// run and nothing is copied.
std::span<const BuiltinOperation> builtin_operations() {
  return kOperations;
}

// The result points into the constant table: the caller must not free it, and it stays valid for
// the whole run. The search is linear and compares exact text.
const BuiltinOperation* find_builtin_operation(std::string_view qualified_name) {
  auto dot = qualified_name.find('.');
  // A name without a dot, the empty one included, cannot name a row. Leaving here also keeps npos
  // out of the substr calls below.
  if (dot == std::string_view::npos) {
    return nullptr;
  }
  // For "window.set_title" the dot is at 6, so the family is the first 6 characters and the name
  // starts at 7. Any further dot stays in the name, and a trailing dot gives an empty name;
  // neither matches a row.
  auto family = qualified_name.substr(0, dot);
  auto name = qualified_name.substr(dot + 1);
  auto it = std::find_if(kOperations.begin(), kOperations.end(), [&](const BuiltinOperation& op) {
    return op.family == family && op.name == name;
  });
  // The end test has to come before the dereference, because end refers to no row.
  return it == kOperations.end() ? nullptr : &*it;
}

// Access is by grant only: one entry that fits in all three respects is enough, and an empty set
// refuses everything. Since no entry can deny, neither the order of entries nor a duplicate
// changes the answer.
Status PermissionSet::check(std::string_view operation, std::string_view window_label,
                            bool local) const {
  for (const auto& entry : entries_) {
    // The window pattern is compared as plain text, so an entry for "main" fits the label "main"
    // and no other. For a page that is not local, an entry with local_only set is passed over and
    // the search goes on, so a later entry without it can still allow the call.
    if (entry.operation == operation && entry.window_pattern == window_label &&
        (local || !entry.local_only)) {
      return {};
    }
  }
  // The text is the same whether the operation, the window or the page's origin failed to fit, for
  // example "window.close not allowed on window main".
  return make_error(std::string(operation) + " not allowed on window " + std::string(window_label));
}

}  // namespace vantorelle::shell
