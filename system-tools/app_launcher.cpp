#include "app_launcher.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <memory>
#include <string_view>

#include "glib/g_ptr.hpp"

namespace vantorelle::tools {
namespace {

using glib::GPtr;

struct GFreeText {
  void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeText>;

// The settings pane that grants sending keys on a Mac. X11 lets every client send keys.
constexpr std::string_view MAC_SETTINGS_SCHEME = "x-apple.systempreferences";

Error not_found(const std::string& name) {
  return make_error("Unable to find application named '" + name + "'");
}

// Takes ownership of the error, which must not be used afterwards. The message is copied before it
// is freed.
Error error_text(GError* error) {
  std::string text = error ? error->message : "the desktop gave no reason";
  if (error)
    g_error_free(error);
  return make_error(std::move(text));
}

// Case folding makes "Editor" equal "eDITOR", beyond ASCII too. A null first text matches nothing,
// not even an empty name.
bool same_text(const char* a, const std::string& b) {
  if (!a)
    return false;
  const GText left(g_utf8_casefold(a, -1));
  const GText right(g_utf8_casefold(b.c_str(), -1));
  return g_strcmp0(left.get(), right.get()) == 0;
}

bool is_executable_file(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && access(path.c_str(), X_OK) == 0;
}

// The command line is parsed with shell quoting rules, so an unquoted path with a space would
// split into a program and an argument.
GPtr<GAppInfo> from_executable(const std::string& path) {
  const GText quoted(g_shell_quote(path.c_str()));
  return GPtr<GAppInfo>(
      g_app_info_create_from_commandline(quoted.get(), nullptr, G_APP_INFO_CREATE_NONE, nullptr));
}

// A desktop entry by its file name, then by its Name (as written, or in the user's language).
GPtr<GAppInfo> find_desktop_entry(const std::string& name) {
  GList* all = g_app_info_get_all();
  GAppInfo* by_id = nullptr;
  GAppInfo* by_name = nullptr;
  for (GList* item = all; item && !by_id; item = item->next) {
    auto* info = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(info);
    const std::string_view suffix = ".desktop";
    const std::string bare = id && std::string_view(id).ends_with(suffix)
                                 ? std::string(id, std::string_view(id).size() - suffix.size())
                                 : std::string(id ? id : "");
    if (same_text(id, name) || same_text(bare.c_str(), name)) {
      by_id = info;
    } else if (!by_name && G_IS_DESKTOP_APP_INFO(info)) {
      const GText written(g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(info), "Name"));
      if (same_text(written.get(), name) || same_text(g_app_info_get_name(info), name))
        by_name = info;
    }
  }
  GAppInfo* found = by_id ? by_id : by_name;
  GPtr<GAppInfo> held = found ? glib::new_ref(found) : nullptr;
  g_list_free_full(all, g_object_unref);
  return held;
}

GPtr<GAppInfo> find_application(const std::string& name) {
  // A slash makes the name a path, and a path that fails is not looked up by name.
  if (name.find('/') != std::string::npos) {
    if (name.ends_with(".desktop") && g_file_test(name.c_str(), G_FILE_TEST_IS_REGULAR))
      return GPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new_from_filename(name.c_str())));
    if (is_executable_file(name))
      return from_executable(name);
    return nullptr;
  }
  if (auto entry = find_desktop_entry(name))
    return entry;
  const GText program(g_find_program_in_path(name.c_str()));
  if (program && is_executable_file(program.get()))
    return from_executable(program.get());
  return nullptr;
}

}  // namespace

Status launch_application(const std::string& name) {
  const auto info = find_application(name);
  if (!info)
    return not_found(name);
  GError* error = nullptr;
  if (!g_app_info_launch(info.get(), nullptr, nullptr, &error))
    return error_text(error);
  return {};
}

// Whether the target has a URI scheme decides its handling: "notes:a.txt" counts as a URI and
// skips the existence check, while "a.txt" must exist as a file.
Status open_with_default_handler(const std::string& target) {
  const GText scheme(g_uri_parse_scheme(target.c_str()));
  std::string uri = target;
  if (scheme) {
    if (g_ascii_strcasecmp(scheme.get(), MAC_SETTINGS_SCHEME.data()) == 0)
      return make_error(
          "there are no Accessibility settings here: on X11 every application may send keys");
  } else {
    if (!g_file_test(target.c_str(), G_FILE_TEST_EXISTS))
      return make_error("The file " + target + " does not exist.");
    const GPtr<GFile> file(g_file_new_for_path(target.c_str()));
    const GText file_uri(g_file_get_uri(file.get()));
    uri = file_uri.get();
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    return error_text(error);
  return {};
}

}  // namespace vantorelle::tools
