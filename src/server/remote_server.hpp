#pragma once

// The remote control server: phones on the local network reach the board through it.

#include <boost/asio/awaitable.hpp>

#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// Listens on 0.0.0.0:REMOTE_PORT and serves phones for the rest of the process. A port that
/// cannot be opened, or serving that stops, is reported in one line on standard error.
boost::asio::awaitable<void> run_remote_server(shell::AppPtr app);

}  // namespace vantorelle::server
