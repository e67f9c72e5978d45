#pragma once

// The core's command dispatcher, installed into the shell at start-up.

#include <nlohmann/json.hpp>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/dispatcher.hpp"

namespace vantorelle {

/// Runs the page's command `name` with its arguments and answers through `reply`; answers
/// whether the name is one of the core's commands. Called on the main thread.
bool dispatch_command(const shell::AppPtr& app, const std::string& name, const nlohmann::json& args,
                      const shell::Reply& reply);

}  // namespace vantorelle
