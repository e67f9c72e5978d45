#pragma once

// The application shell on GTK 3, WebKitGTK and X11: the event loop, window `main` with its web
// view, the `app` scheme with the command bridge, and the services added to it.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string_view>

#include "shell/app_context.hpp"
#include "shell/app_handle.hpp"
#include "shell/dispatcher.hpp"

namespace vantorelle::shell::gtk {

class GtkWebWindow;
class AppScheme;

/// The setup step: runs once on the main thread after window `main` exists, before any
/// command is answered. An error stops the program.
using SetupStep = std::function<Status(const AppPtr& app)>;

class GtkApp : public AppHandle, public std::enable_shared_from_this<GtkApp> {
 public:
  struct Parts {
    std::unique_ptr<HotkeyService> hotkeys;
    bool native_dialogs = false;
    SetupStep setup;
    CommandDispatcher dispatcher;
  };

  /// Opens the X11 display and prepares the web context; the error says why it could not.
  static Result<std::shared_ptr<GtkApp>> create(Parts parts, AppContext context);
  ~GtkApp() override;

  /// Runs the event loop until window `main` is closed or the quit shortcut is pressed, then
  /// ends the process. Main thread only.
  [[noreturn]] void run();

  std::shared_ptr<Window> get_window(std::string_view label) override;
  std::shared_ptr<Window> main_window() override;
  Result<std::filesystem::path> app_config_dir() override;
  void run_on_main_thread(std::function<void()> fn) override;
  void hide_app() override;
  void show_app() override;
  HotkeyService& hotkeys() override;

 private:
  GtkApp(Parts parts, AppContext context);

  void start();
  void handle_bridge_request(WebKitWebView* from, const std::string& name,
                             const nlohmann::json& args, const Reply& reply);
  WebKitWebView* create_web_view();
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_web_view(WebKitAutomationSession* session, gpointer self);

  Parts parts_;
  AppContext context_;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<AppScheme> scheme_;
  std::shared_ptr<GtkWebWindow> main_window_;
  bool automation_ = false;
};

/// Builds the shell as `run_app` lays it out: services first, then the setup step and the
/// command dispatcher, then the application around the context.
class ShellBuilder {
 public:
  /// The global hotkey service, with no hotkey registered.
  ShellBuilder& hotkey_service(std::unique_ptr<HotkeyService> service);
  /// The native-dialog service: the dialog operations and the page's alert and confirm.
  ShellBuilder& native_dialogs();
  ShellBuilder& setup(SetupStep step);
  ShellBuilder& dispatcher(CommandDispatcher dispatcher);
  Result<std::shared_ptr<GtkApp>> build(AppContext context);

 private:
  GtkApp::Parts parts_;
};

}  // namespace vantorelle::shell::gtk
