#pragma once

// The shell's built-in operations, in their eleven families, and the set of them that a window's
// page may call. Every call of a built-in operation is checked against the set before it runs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vantorelle::shell {

/// One built-in operation, named `<family>.<operation>` on the bridge.
struct BuiltinOperation {
  std::string_view family;
  std::string_view name;
  /// Part of the family's default permission set.
  bool in_default_set;
};

/// Every built-in operation the shell knows, family by family.
std::span<const BuiltinOperation> builtin_operations();

/// The operation called `<family>.<operation>`, or null when there is none.
const BuiltinOperation* find_builtin_operation(std::string_view qualified_name);

/// The bridge's name of `op`: `<family>.<operation>`.
std::string qualified_name(const BuiltinOperation& op);

/// Whether `family` is one of the nine core families, whose default sets a window may be given
/// as a whole.
bool is_core_family(std::string_view family);

/// One allowed operation: for the windows whose label matches `window_pattern`, and for pages
/// loaded from the embedded front end only.
struct PermissionEntry {
  std::string operation;  // `<family>.<operation>`
  std::string window_pattern;
  bool local_only = true;
};

/// The operations a window's page may call. Nothing is denied explicitly and no scope exists.
class PermissionSet {
 public:
  explicit PermissionSet(std::vector<PermissionEntry> entries) : entries_(std::move(entries)) {}

  const std::vector<PermissionEntry>& entries() const { return entries_; }

  /// Success when `operation` may run for the page of `window_label`; `local` tells whether that
  /// page was loaded from the embedded front end. Else the refusal text.
  Status check(std::string_view operation, std::string_view window_label, bool local) const;

 private:
  std::vector<PermissionEntry> entries_;
};

}  // namespace vantorelle::shell
