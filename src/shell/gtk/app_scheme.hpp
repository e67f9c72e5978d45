#pragma once

// The `app` URI scheme: `app://localhost/<path>` answers the embedded front-end files, and
// `app://localhost/__ipc/<name>` carries the page's bridge requests.

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/dispatcher.hpp"
#include "shell/embedded_files.hpp"

namespace vantorelle::shell::gtk {

/// The scheme's name.
inline constexpr const char* APP_SCHEME = "app";

class AppScheme {
 public:
  /// Receives a bridge request from a page of the embedded front end, on the main thread.
  using BridgeHandler = std::function<void(WebKitWebView* from, const std::string& name,
                                           const nlohmann::json& args, const Reply& reply)>;

  AppScheme(EmbeddedFiles files, BridgeHandler bridge);

  /// Registers the scheme on `context` as a secure scheme, not as a local one (a local scheme
  /// would block the page's `crossorigin` script and style sheet).
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve_file(WebKitURISchemeRequest* request, const std::string& path);
  void serve_bridge(WebKitURISchemeRequest* request, const std::string& path);

  EmbeddedFiles files_;
  BridgeHandler bridge_;
};

}  // namespace vantorelle::shell::gtk
