/*
 * Checks which operations the main window may use and how a request is refused. The granted list
 * is tested as a whole, by family and count, and then through check with chosen operations, window
 * labels and origins. Every granted name must also be found in the table of built-in operations,
 * so a misspelt grant cannot go unnoticed.
 */
#include "shell/permission_set.hpp"

#include "app/main_window_permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace vantorelle::shell {
namespace {

TEST(PermissionSet, MainWindowHoldsTheAllowedOperationsPerFamily) {
  auto set = main_window_permissions();
  std::map<std::string, int> per_family;
  std::set<std::string> seen;
  for (const auto& entry : set.entries()) {
    EXPECT_EQ(entry.window_pattern, "main") << entry.operation;
    EXPECT_TRUE(entry.local_only) << entry.operation;
    EXPECT_NE(find_builtin_operation(entry.operation), nullptr) << entry.operation;
    // insert reports false for a name already in the set, which catches an operation granted
    // twice.
    EXPECT_TRUE(seen.insert(entry.operation).second) << "twice: " << entry.operation;
    // The family is the text before the first dot: window.set_size has it at position 6, which
    // leaves window.
    ++per_family[entry.operation.substr(0, entry.operation.find('.'))];
  }
  EXPECT_EQ(set.entries().size(), 101u);
  const std::map<std::string, int> expected = {
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 9},
      {"resources", 1}, {"tray", 16}, {"webview", 4}, {"window", 30}, {"dialog", 2}};
  // Comparing whole maps also fails on a family that is not listed. The listed counts add up to
  // the 101 entries checked above.
  EXPECT_EQ(per_family, expected);  // global_shortcut: none
}

// Operation, label and origin must all fit. window.set_size passes for a local page in main, but
// fails for main2 and for a page in main that is not local.
TEST(PermissionSet, ChecksOperationWindowAndOrigin) {
  const struct {
    const char* operation;
    const char* label;
    bool local;
    bool allowed;
  } cases[] = {
      {"window.set_size", "main", true, true},        // the page widens its window
      {"window.inner_size", "main", true, true},      // a query of the default set
      {"window.start_dragging", "main", true, true},  // granted beside the default set
      {"window.internal_toggle_maximize", "main", true, true},
      {"dialog.message", "main", true, true},
      {"dialog.open", "main", true, true},
      {"app.name", "main", true, true},
      {"app.version", "main", true, true},
      {"window.set_always_on_top", "main", true, false},  // belongs to the core
      {"window.set_focus", "main", true, false},
      {"window.set_focusable", "main", true, false},
      {"window.hide", "main", true, false},
      {"window.set_min_size", "main", true, false},
      {"global_shortcut.register", "main", true, false},  // only the core's hotkey exists
      {"dialog.save", "main", true, false},               // the dialog default set is not granted
      {"app.hide", "main", true, false},
      {"window.set_size", "other", true, false},  // the pattern matches `main` only
      {"window.set_size", "main2", true, false},
      {"window.set_size", "main", false, false},  // a page from elsewhere
      {"app.name", "main", false, false},
  };
  auto set = main_window_permissions();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.label + (c.local ? " local" : " remote"));
    auto result = set.check(c.operation, c.label, c.local);
    EXPECT_EQ(result.has_value(), c.allowed);
    if (!c.allowed) {
      // The message names the operation and the window whatever the reason, so a refusal because
      // of origin reads the same as an operation that was not granted.
      EXPECT_EQ(result.error(), std::string(c.operation) + " not allowed on window " + c.label);
    }
  }
}

TEST(BuiltinOperations, NamesAreFamilyDotOperation) {
  EXPECT_NE(find_builtin_operation("window.set_size"), nullptr);
  EXPECT_EQ(find_builtin_operation("set_size"), nullptr);     // no family
  EXPECT_EQ(find_builtin_operation("window.fly"), nullptr);   // unknown operation
  EXPECT_EQ(find_builtin_operation("load_config"), nullptr);  // a core command
  // Adding a built-in operation changes this total even if no window is granted it.
  EXPECT_EQ(builtin_operations().size(), 180u);               // 101 allowed + 79 not
}

}  // namespace
}  // namespace vantorelle::shell
