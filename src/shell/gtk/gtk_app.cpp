/*
 * Builds the application and runs it from start to process end. `ShellBuilder` collects the parts,
 * `GtkApp::create` prepares GTK, the web context and the scheme, and `run` enters the main loop,
 * where `start` makes the window, runs the setup step and then loads the page. The page's requests
 * come back through the scheme to `handle_bridge_request`, which passes names that are not
 * built-in operations to the dispatcher. `main_window_` is set by `start` on the main thread, so
 * until then the methods that use it find nothing. `run` does not return: it ends the process.
 */
#include "shell/gtk/gtk_app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "glib/g_ptr.hpp"
#include "shell/bridge.hpp"
#include "shell/config_dir.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/builtin_operations.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/native_dialogs.hpp"
#include "shell/gtk/outside_destroy.hpp"
#include "shell/gtk/unavailable_hotkeys.hpp"

namespace vantorelle::shell::gtk {
namespace {

// `_exit` runs no destructors and no exit handlers, so text still in the C streams' buffers would
// be lost without these flushes.
[[noreturn]] void end_process(int status) {
  // Nothing is written at the end; the server and its connections end with the process.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

// Only the embedded front end is shown: other addresses and new windows are refused.
gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer /*data*/) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !is_app_page(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// Null tells WebKit that no view was made, so `window.open` opens nothing.
GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/,
                     gpointer /*data*/) {
  return nullptr;
}

// Makes `gtk_main` return in `run`, which ends the process; TRUE marks the key as handled.
gboolean on_quit_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) {
  gtk_main_quit();
  return TRUE;
}

// The window holds the shortcut's group from here on.
void add_quit_shortcut(GtkWindow* window) {
  const glib::GPtr<GtkAccelGroup> accelerators(gtk_accel_group_new());
  gtk_accel_group_connect(accelerators.get(), GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(G_CALLBACK(on_quit_shortcut), nullptr, nullptr));
  gtk_window_add_accel_group(window, accelerators.get());
}

}  // namespace

GtkApp::GtkApp(Parts parts, AppContext context)
    : parts_(std::move(parts)), context_(std::move(context)) {}

GtkApp::~GtkApp() = default;

Result<std::shared_ptr<GtkApp>> GtkApp::create(Parts parts, AppContext context) {
  // Global hotkeys, focus control and stacking need X11; under Wayland this goes to XWayland.
  setenv("GDK_BACKEND", "x11", 1);
  // The backend is set before this call because GDK reads the variable when it opens the display.
  // `gtk_init_check` reports a failure where `gtk_init` would end the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return make_error(std::string("cannot open the X11 display ") +
                      (display == nullptr ? "(DISPLAY is not set)" : display));
  }
  // The thread that calls `create` becomes the main thread, so `run` must be called on it too.
  mark_main_thread();
  // Filled in so that `hotkeys()` can dereference the pointer without a check.
  if (!parts.hotkeys) {
    parts.hotkeys = std::make_unique<UnavailableHotkeys>();
  }
  std::shared_ptr<GtkApp> app(new GtkApp(std::move(parts), std::move(context)));
  app->web_context_ = webkit_web_context_get_default();
  // The handler captures a plain pointer: a shared one would form a cycle, application to scheme
  // to handler and back, and keep the application alive for ever.
  app->scheme_ = std::make_unique<AppScheme>(
      app->context_.files, [raw = app.get()](WebKitWebView* from, const std::string& name,
                                             const nlohmann::json& args, const Reply& reply) {
        raw->handle_bridge_request(from, name, args, reply);
      });
  app->scheme_->register_on(app->web_context_);
  // WebKitGTK's WebDriver sets this when it starts or attaches to the program.
  app->automation_ = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  if (app->automation_) {
    webkit_web_context_set_automation_allowed(app->web_context_, TRUE);
    g_signal_connect(app->web_context_, "automation-started", G_CALLBACK(on_automation_started),
                     app.get());
  }
  return app;
}

void GtkApp::run() {
  // The loop's first iteration creates window `main` and runs the setup step.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) {
        // `start` has to run inside the loop, since `gtk_main_quit` needs a running one. It must
        // run once, hence `G_SOURCE_REMOVE`.
        static_cast<GtkApp*>(self)->start();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  end_process(EXIT_SUCCESS);
}

WebKitWebView* GtkApp::create_web_view() {
  const glib::GPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  // The web context and the automation flag can be set only at construction, hence `g_object_new`
  // with properties. The handlers are connected before any address is loaded, so they see the
  // first load too.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                            "settings", settings.get(),
                                            "is-controlled-by-automation", automation_, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  return view;
}

void GtkApp::start() {
  const WindowDefinition& definition = context_.main_window;
  main_window_ =
      std::make_shared<GtkWebWindow>(definition, context_.window_icon, create_web_view());
  GtkWindow* window = main_window_->gtk_window();
  // Closing window `main` ends the program, and so does the quit shortcut.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // Destroyed by another client, there is nothing left to close: the loop is left as a close
  // leaves it, and the process ends the same way.
  on_destroyed_by_other_client(GTK_WIDGET(window), [] { gtk_main_quit(); });
  add_quit_shortcut(window);
  if (parts_.native_dialogs) {
    use_native_script_dialogs(main_window_->web_view(), window);
  }
  if (definition.visible) {
    main_window_->present_at_creation(definition.focused);
  }

  // The window exists by now, so the step can reach it through the application. A failure ends the
  // process before the page is loaded.
  if (parts_.setup) {
    Status setup = parts_.setup(shared_from_this());
    if (!setup) {
      std::cerr << context_.identity.product_name << ": setup failed: " << setup.error()
                << std::endl;
      end_process(EXIT_FAILURE);
    }
  }
  // The page loads only now, so no request of it can reach the dispatcher before the setup
  // step has returned.
  std::string uri = std::string(APP_SCHEME) + "://localhost/" + definition.page;
  webkit_web_view_load_uri(main_window_->web_view(), uri.c_str());
}

void GtkApp::handle_bridge_request(WebKitWebView* from, const std::string& name,
                                   const nlohmann::json& args, const Reply& reply) {
  if (!main_window_ || from != main_window_->web_view()) {
    reply.fail(STATUS_FORBIDDEN, "refused: the request is not from a window of this application");
    return;
  }
  // Built-in names are looked up first, so a dispatcher command of the same name is never reached.
  if (const BuiltinOperation* operation = find_builtin_operation(name)) {
    // The scheme has checked that the page is the embedded front end's.
    if (Status allowed = context_.permissions.check(name, main_window_->label(), true); !allowed) {
      reply.fail(STATUS_FORBIDDEN, allowed.error());
      return;
    }
    run_builtin_operation(*operation, {&context_, parts_.native_dialogs}, *main_window_, args,
                          reply);
    return;
  }
  // Without a dispatcher the command counts as unhandled. One that returns true may answer later;
  // false with no answer given becomes a 404 here.
  bool handled = parts_.dispatcher && parts_.dispatcher(shared_from_this(), name, args, reply);
  if (!handled && !reply.answered()) {
    reply.fail(STATUS_NOT_FOUND, not_found_text(name));
  }
}

void GtkApp::on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                                   gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  const auto& identity = app->context_.identity;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, identity.product_name.c_str());
  webkit_application_info_set_version(info, identity.package_version.major,
                                      identity.package_version.minor,
                                      identity.package_version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), self);
}

WebKitWebView* GtkApp::on_automation_web_view(WebKitAutomationSession* /*session*/, gpointer self) {
  // The session drives window `main`; the program opens no other window.
  auto* app = static_cast<GtkApp*>(self);
  // WebKit requires the returned view to be controlled by automation; `create_web_view` sets that
  // from the same `automation_` flag under which this handler gets connected. The answer is null
  // until `start` has made the window.
  return app->main_window_ ? app->main_window_->web_view() : nullptr;
}

std::shared_ptr<Window> GtkApp::get_window(std::string_view label) {
  auto window = main_window();
  if (window && window->label() == label) {
    return window;
  }
  return nullptr;
}

// `main_window_` is written on the main thread, so it is read there too and a copy of the shared
// pointer handed back; a caller on another thread waits for the loop.
std::shared_ptr<Window> GtkApp::main_window() {
  return call_on_main([this]() -> std::shared_ptr<Window> { return main_window_; });
}

Result<std::filesystem::path> GtkApp::app_config_dir() {
  return app_config_dir_for(context_.identity.identifier);
}

void GtkApp::run_on_main_thread(std::function<void()> fn) {
  post_to_main(std::move(fn));
}

// The captured shared pointer keeps the application alive until the step runs. If `start` has not
// made the window by then, the step does nothing.
void GtkApp::hide_app() {
  post_to_main([self = shared_from_this()] {
    if (self->main_window_) {
      (void)self->main_window_->hide();
    }
  });
}

void GtkApp::show_app() {
  post_to_main([self = shared_from_this()] {
    if (self->main_window_) {
      (void)self->main_window_->show();
    }
  });
}

HotkeyService& GtkApp::hotkeys() {
  return *parts_.hotkeys;
}

ShellBuilder& ShellBuilder::hotkey_service(std::unique_ptr<HotkeyService> service) {
  parts_.hotkeys = std::move(service);
  return *this;
}

// Has two effects: `start` sets up native script dialogs for the page, and `run_builtin_operation`
// offers the `dialog` family.
ShellBuilder& ShellBuilder::native_dialogs() {
  parts_.native_dialogs = true;
  return *this;
}

ShellBuilder& ShellBuilder::setup(SetupStep step) {
  parts_.setup = std::move(step);
  return *this;
}

ShellBuilder& ShellBuilder::dispatcher(CommandDispatcher dispatcher) {
  parts_.dispatcher = std::move(dispatcher);
  return *this;
}

// Moves the parts out, so a builder serves for one build.
Result<std::shared_ptr<GtkApp>> ShellBuilder::build(AppContext context) {
  return GtkApp::create(std::move(parts_), std::move(context));
}

}  // namespace vantorelle::shell::gtk
