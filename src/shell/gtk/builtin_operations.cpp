/*
 * Maps the page's built-in operation names to actions on the GTK window. `run_builtin_operation`
 * checks the `label` argument, looks the qualified name up in a table built on first use, and
 * calls the entry with the services, the window, an `Args` reader and the `Reply`. Queries and
 * window actions answer before the entry returns; the dialog entries copy the `Reply` into a
 * callback and answer once the dialog is done. Arguments that fail to read are answered as a bad
 * request before a window action or dialog starts.
 */
#include "shell/gtk/builtin_operations.hpp"

#include <functional>
#include <map>
#include <string_view>

#include "shell/bridge.hpp"
#include "shell/gtk/native_dialogs.hpp"

namespace vantorelle::shell::gtk {
namespace {

using nlohmann::json;

// Reading the page's arguments: a missing optional member gives the fallback, a member of the
// wrong type is an error.
struct Args {
  // Borrowed from the caller and valid only during the call, so a callback that runs later must
  // capture copies of what it needs.
  const json& value;

  // `contains` has to come before `value[key]`, since indexing a const JSON object by a missing
  // key is undefined. An explicit null counts as missing: `{"title": null}` gives the fallback.
  Result<std::string> text(const char* key, std::string fallback = {}) const {
    if (!value.is_object() || !value.contains(key) || value[key].is_null()) {
      return fallback;
    }
    if (!value[key].is_string()) {
      return make_error(std::string("invalid args: `") + key + "` must be a string");
    }
    return value[key].get<std::string>();
  }
  // Keeps absent apart from empty: without `cancelLabel` the result holds no text, while
  // `"cancelLabel": ""` holds an empty one.
  Result<std::optional<std::string>> optional_text(const char* key) const {
    if (!value.is_object() || !value.contains(key) || value[key].is_null()) {
      return std::optional<std::string>();
    }
    auto t = text(key);
    if (!t) {
      return make_error(t.error());
    }
    return std::optional<std::string>(*t);
  }
  Result<bool> flag(const char* key) const {
    if (!value.is_object() || !value.contains(key) || value[key].is_null()) {
      return false;
    }
    if (!value[key].is_boolean()) {
      return make_error(std::string("invalid args: `") + key + "` must be a boolean");
    }
    return value[key].get<bool>();
  }
  // Has no fallback, so a missing member is an error too. Integers pass: `800` reads as 800.0,
  // while the string `"800"` is refused.
  Result<double> number(const char* key) const {
    if (!value.is_object() || !value.contains(key) || !value[key].is_number()) {
      return make_error(std::string("invalid args: `") + key + "` must be a number");
    }
    return value[key].get<double>();
  }
};

json size_value(PhysicalSize size) {
  return {{"width", size.width}, {"height", size.height}};
}
json position_value(PhysicalPosition at) {
  return {{"x", at.x}, {"y", at.y}};
}

// The first error among `results`, if any.
template <class... R>
std::optional<std::string> first_error(const R&... results) {
  // The comma fold runs left to right and keeps an error once set: if both `title` and `kind` are
  // bad, the one passed first is reported.
  std::optional<std::string> error;
  ((error = error ? error : (results ? std::nullopt : std::optional(results.error()))), ...);
  return error;
}

// Every member is read before the check, so the error reported follows the argument order of
// `first_error`. The results are dereferenced only after it finds none.
Result<MessageDialogOptions> message_options(const Args& args) {
  auto message = args.text("message");
  auto title = args.text("title");
  auto kind = args.text("kind", "info");
  auto ok = args.text("okLabel", "OK");
  auto cancel = args.optional_text("cancelLabel");
  if (auto error = first_error(message, title, kind, ok, cancel)) {
    return make_error(*error);
  }
  return MessageDialogOptions{*message, *title, *kind, *ok, *cancel};
}

Result<OpenDialogOptions> open_options(const Args& args) {
  OpenDialogOptions options;
  auto title = args.text("title");
  auto default_path = args.text("defaultPath");
  auto directory = args.flag("directory");
  auto multiple = args.flag("multiple");
  if (auto error = first_error(title, default_path, directory, multiple)) {
    return make_error(*error);
  }
  options.title = *title;
  options.default_path = *default_path;
  options.directory = *directory;
  options.multiple = *multiple;
  // The two branches differ in value category and constness, so the result is a temporary copy,
  // which the reference keeps alive until the function ends. A missing `filters` becomes null and
  // leaves the list empty.
  const json& filters =
      args.value.is_object() && args.value.contains("filters") ? args.value["filters"] : json();
  if (!filters.is_null()) {
    const auto bad = make_error("invalid args: `filters` must be a list of {name, extensions}");
    if (!filters.is_array()) {
      return bad;
    }
    // One malformed entry refuses the whole request instead of being skipped. `[{"name": "Images",
    // "extensions": ["png", "jpg"]}]` gives one filter with two extensions; an empty `extensions`
    // list is accepted here.
    for (const auto& entry : filters) {
      if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
          !entry.contains("extensions") || !entry["extensions"].is_array()) {
        return bad;
      }
      FileFilter filter{entry["name"].get<std::string>(), {}};
      for (const auto& extension : entry["extensions"]) {
        if (!extension.is_string()) {
          return bad;
        }
        filter.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

using Operation =
    std::function<void(const BuiltinServices&, GtkWebWindow&, const Args&, const Reply&)>;

// A query answering at once.
template <class F>
Operation query(F f) {
  return [f](const BuiltinServices& services, GtkWebWindow& window, const Args&,
             const Reply& reply) { reply(json(f(services, window))); };
}

// The entries capture no window or services, which arrive with each call, so the table can live
// until the program ends.
const std::map<std::string, Operation, std::less<>>& operations() {
  using S = const BuiltinServices&;
  using W = GtkWebWindow&;
  static const std::map<std::string, Operation, std::less<>> table = {
      {"app.name", query([](S s, W) { return s.context->identity.product_name; })},
      {"app.version", query([](S s, W) { return s.context->identity.version; })},
      {"app.identifier", query([](S s, W) { return s.context->identity.identifier; })},
      {"app.shell_version", query([](S, W) {
         return std::to_string(webkit_get_major_version()) + "." +
                std::to_string(webkit_get_minor_version()) + "." +
                std::to_string(webkit_get_micro_version());
       })},
      {"window.get_all_windows", query([](S, W w) { return json::array({w.label()}); })},
      {"window.inner_size", query([](S, W w) { return size_value(w.inner_size()); })},
      {"window.outer_size", query([](S, W w) { return size_value(w.outer_size()); })},
      {"window.inner_position", query([](S, W w) { return position_value(w.inner_position()); })},
      {"window.outer_position", query([](S, W w) { return position_value(w.outer_position()); })},
      {"window.scale_factor", query([](S, W w) { return w.scale_factor(); })},
      {"window.title", query([](S, W w) { return w.title(); })},
      {"window.is_always_on_top", query([](S, W w) { return w.always_on_top(); })},
      {"window.is_closable", query([](S, W) { return true; })},
      {"window.is_decorated", query([](S, W w) { return w.decorated(); })},
      {"window.is_enabled", query([](S, W) { return true; })},
      {"window.is_focused", query([](S, W w) { return w.is_focused().value(); })},
      {"window.is_fullscreen", query([](S, W w) { return w.fullscreen(); })},
      {"window.is_maximizable", query([](S, W w) { return w.resizable(); })},
      {"window.is_maximized", query([](S, W w) { return w.maximized(); })},
      {"window.is_minimizable", query([](S, W) { return true; })},
      {"window.is_minimized", query([](S, W w) { return w.minimized(); })},
      {"window.is_resizable", query([](S, W w) { return w.resizable(); })},
      {"window.is_visible", query([](S, W w) { return w.is_visible().value(); })},
      {"window.set_size",
       [](S, W w, const Args& args, const Reply& reply) {
         auto width = args.number("width");
         auto height = args.number("height");
         if (!width || !height) {
           // `error()` is taken from the result that failed; with both bad, `width` is named.
           reply.fail(STATUS_BAD_REQUEST, width ? height.error() : width.error());
           return;
         }
         w.set_size(*width, *height);
         reply(json());
       }},
      {"window.start_dragging",
       [](S, W w, const Args&, const Reply& reply) {
         w.start_dragging();
         reply(json());
       }},
      {"window.internal_toggle_maximize",
       [](S, W w, const Args&, const Reply& reply) {
         w.toggle_maximize();
         reply(json());
       }},
      {"dialog.message",
       [](S, W w, const Args& args, const Reply& reply) {
         auto options = message_options(args);
         if (!options) {
           reply.fail(STATUS_BAD_REQUEST, options.error());
           return;
         }
         // The captured `Reply` keeps the request open until the callback runs; if the callback is
         // dropped uncalled, the page gets an error.
         show_message_dialog(w.gtk_window(), *options,
                             [reply](std::string pressed) { reply(json(std::move(pressed))); });
       }},
      {"dialog.open",
       [](S, W w, const Args& args, const Reply& reply) {
         auto options = open_options(args);
         if (!options) {
           reply.fail(STATUS_BAD_REQUEST, options.error());
           return;
         }
         bool multiple = options->multiple;
         show_open_dialog(w.gtk_window(), *options,
                          [reply, multiple](std::vector<std::string> paths) {
                            // No path gives null. The single path `/a` gives `["/a"]` with
                            // `multiple` and `"/a"` without, so the page can rely on the shape it
                            // asked for.
                            if (paths.empty()) {
                              reply(json());
                            } else if (multiple) {
                              reply(json(paths));
                            } else {
                              reply(json(paths.front()));
                            }
                          });
       }},
  };
  return table;
}

}  // namespace

void run_builtin_operation(const BuiltinOperation& operation, const BuiltinServices& services,
                           GtkWebWindow& window, const nlohmann::json& args, const Reply& reply) {
  const std::string name = qualified_name(operation);
  Args reader{args};
  // A window operation may name its window; this shell has one.
  auto label = reader.text("label", window.label());
  // Applies to each family: a `label` that is not a string is refused even for `app` and `dialog`
  // operations.
  if (!label) {
    reply.fail(STATUS_BAD_REQUEST, label.error());
    return;
  }
  // Tested before the lookup, so an unknown window operation with a foreign label answers 404, not
  // 501. Other families ignore the label's value.
  if (operation.family == "window" && *label != window.label()) {
    reply.fail(STATUS_NOT_FOUND, "window " + *label + " not found");
    return;
  }
  auto it = operations().find(name);
  // A dialog entry is in the table even when the service was not added, so the flag is checked
  // here; both cases give the same answer.
  if (it == operations().end() || (operation.family == "dialog" && !services.dialogs)) {
    reply.fail(STATUS_NOT_IMPLEMENTED, not_offered_text(name));
    return;
  }
  it->second(services, window, reader, reply);
}

}  // namespace vantorelle::shell::gtk
