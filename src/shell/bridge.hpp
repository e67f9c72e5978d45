#pragma once

// The shell-side rules of the page's command bridge that do not depend on the toolkit.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vantorelle::shell {

/// Origin of the embedded front end.
inline constexpr std::string_view APP_ORIGIN = "app://localhost";
/// Path prefix of the bridge's requests: `/__ipc/<name>`.
inline constexpr std::string_view IPC_PATH_PREFIX = "/__ipc/";

/// The arguments of a request from its body: one JSON value, objects with their keys in
/// ascending order and a repeated key reduced to its last value. An empty body is no
/// arguments, the empty object.
Result<nlohmann::json> parse_bridge_args(std::string_view body);

/// Whether `uri` is a page of the embedded front end (`app://localhost/...`).
bool is_app_page(std::string_view uri);

/// The shell's text for a name that nothing handles.
std::string not_found_text(std::string_view name);
/// The shell's text for an allowed operation this shell does not carry out.
std::string not_offered_text(std::string_view name);

}  // namespace vantorelle::shell
