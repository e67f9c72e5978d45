/*
 * Shows message and file dialogs without blocking, and passes the outcome to a callback. Each show
 * function allocates a small state object holding that callback and attaches it to the dialog's
 * response signal; the response handler takes ownership, destroys the dialog and then calls back.
 * The page's alert and confirm are routed through the same message dialog.
 */
#include "shell/gtk/native_dialogs.hpp"

#include <filesystem>
#include <memory>

namespace vantorelle::shell::gtk {
namespace {

constexpr int kOkResponse = 1;
constexpr int kCancelResponse = 2;

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") {
    return GTK_MESSAGE_WARNING;
  }
  if (kind == "error") {
    return GTK_MESSAGE_ERROR;
  }
  // Any unknown kind is shown as plain information.
  return GTK_MESSAGE_INFO;
}

// GTK reads a '_' in a button label as a mnemonic mark; the page's labels are plain text.
std::string without_mnemonics(const std::string& label) {
  std::string plain;
  for (char c : label) {
    plain += c;
    // Doubling makes GTK draw a literal underscore: "save_all" becomes "save__all".
    if (c == '_') {
      plain += '_';
    }
  }
  return plain;
}

struct MessageDialogState {
  MessageDialogOptions options;
  std::function<void(std::string)> done;
};

void on_message_response(GtkDialog* dialog, int response, gpointer data) {
  // Takes ownership of the state, so it is freed on return, after the callback has run.
  std::unique_ptr<MessageDialogState> state(static_cast<MessageDialogState*>(data));
  const auto& options = state->options;
  // Closing with Escape gives neither of our codes and so counts as cancel. With labels "Save" and
  // "Discard" it reports "Discard"; with "Save" alone it reports "Save".
  std::string pressed =
      response == kOkResponse || !options.cancel_label ? options.ok_label : *options.cancel_label;
  // Destroyed before the callback, which may then open another dialog without this one still in
  // front.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  state->done(std::move(pressed));
}

struct OpenDialogState {
  std::function<void(std::vector<std::string>)> done;
};

void on_open_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<OpenDialogState> state(static_cast<OpenDialogState*>(data));
  std::vector<std::string> paths;
  // Any other response leaves the list empty, which is how a cancel is reported.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<char*>(item->data));
    }
    // The caller owns both the list and its strings.
    g_slist_free_full(files, g_free);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  state->done(std::move(paths));
}

gboolean on_script_dialog(WebKitWebView* /*web_view*/, WebKitScriptDialog* dialog, gpointer data) {
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    return FALSE;  // prompt and leave-page questions keep WebKit's own handling
  }
  MessageDialogOptions options;
  options.message = webkit_script_dialog_get_message(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    options.cancel_label = "Cancel";
  }
  // The answer comes after this handler has returned, so a reference keeps the script dialog alive
  // until the callback releases it.
  webkit_script_dialog_ref(dialog);
  show_message_dialog(GTK_WINDOW(data), options, [dialog, type](const std::string& pressed) {
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
      // The comparison relies on the default OK label, which `options` leaves unchanged above. It
      // must be set before the dialog is closed, as closing delivers the answer to the page.
      webkit_script_dialog_confirm_set_confirmed(dialog, pressed == "OK");
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(std::string)> done) {
  // The message goes through "%s", so a percent sign in the page's text is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(options.kind), GTK_BUTTONS_NONE, "%s", options.message.c_str());
  if (!options.title.empty()) {
    gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  }
  if (options.cancel_label) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), without_mnemonics(*options.cancel_label).c_str(),
                          kCancelResponse);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), without_mnemonics(options.ok_label).c_str(),
                        kOkResponse);
  // Lets Enter press OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kOkResponse);
  // The options are copied because the caller's reference may be gone by the time a button is
  // pressed.
  auto* state = new MessageDialogState{options, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
  gtk_widget_show(dialog);
}

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options,
                      std::function<void(std::vector<std::string>)> done) {
  auto action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent, action, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  if (!options.default_path.empty()) {
    std::error_code error;
    // An existing folder is opened as the starting place, and any other path is taken as the file
    // to select. The error_code overload turns a failed lookup into false instead of an exception.
    if (std::filesystem::is_directory(options.default_path, error)) {
      gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
    }
  }
  for (const auto& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // The extension "png" becomes the pattern "*.png", while "*" alone matches every file.
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_open_response),
                   new OpenDialogState{std::move(done)});
  gtk_widget_show(dialog);
}

void use_native_script_dialogs(WebKitWebView* web_view, GtkWindow* parent) {
  // `parent` is handed to the handler as its data and becomes the window the dialogs are modal to.
  g_signal_connect(web_view, "script-dialog", G_CALLBACK(on_script_dialog), parent);
}

}  // namespace vantorelle::shell::gtk
