#pragma once

// The bodies of the page's commands. All but `start_run_action` run on the main thread.

#include <string>
#include <string_view>

#include "commands/remote_info.hpp"
#include "common/result.hpp"
#include "config/board.hpp"
#include "shell/app_handle.hpp"
#include "shell/dispatcher.hpp"

namespace vantorelle {

/// The system settings' address of the Accessibility list of applications allowed to control
/// the computer.
inline constexpr std::string_view ACCESSIBILITY_SETTINGS_URL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

/// The name of the platform the program runs on, as the page asks for it.
std::string platform_name();

/// The current board as compact JSON text, keys in declaration order.
std::string load_config_text(const shell::AppPtr& app);

/// Writes the board, then makes it current, applies its settings and sends it to the phones.
/// A failed write answers its text and changes nothing.
Status save_config(const shell::AppPtr& app, const Config& config);

/// Starts the press of `button_id` as a task of the runtime; `reply` gets null or the error text
/// when the action is over.
void start_run_action(const shell::AppPtr& app, std::string button_id, shell::Reply reply);

/// `{"addresses":[...],"port":47321}` for the given interface list.
std::string remote_info_text(const Result<std::vector<InterfaceAddress>>& interfaces);

/// Makes window `main` focusable (and focuses it) for editing, or unfocusable again.
Status set_edit_mode(const shell::AppPtr& app, bool editing);

/// Opens the Accessibility settings with `open`, which gets the program's own standard streams,
/// and waits for it; its exit status is not looked at.
Status open_accessibility_settings();

}  // namespace vantorelle
