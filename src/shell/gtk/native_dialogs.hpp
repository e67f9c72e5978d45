#pragma once

// The native dialogs the page may open: the message dialog, the open dialog, and the page's own
// alert and confirm. Every dialog is modal to its window and answers later, through a callback.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantorelle::shell::gtk {

struct MessageDialogOptions {
  std::string message;
  std::string title;
  std::string kind = "info";  // "info", "warning" or "error"
  std::string ok_label = "OK";
  /// With a cancel label the dialog asks; without one it only tells.
  std::optional<std::string> cancel_label;
};

/// Shows a message dialog over `parent`; `done` gets the label of the button pressed (the cancel
/// label, else the OK label, when the dialog is closed otherwise).
void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(std::string)> done);

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  bool directory = false;
  bool multiple = false;
};

/// Shows an open dialog over `parent`; `done` gets the chosen paths, none when cancelled.
void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done);

/// Makes the page's alert and confirm open native message dialogs over `parent` (confirm with
/// OK and Cancel, answering whether OK was pressed).
void use_native_script_dialogs(WebKitWebView* web_view, GtkWindow* parent);

}  // namespace vantorelle::shell::gtk
