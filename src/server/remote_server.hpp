#pragma once

// The remote control server: phones on the local network reach the board through it.

#include <boost/asio/awaitable.hpp>
#include <cstdint>

#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// The server's port on every IPv4 interface; fixed.
inline constexpr std::uint16_t REMOTE_PORT = 47321;

/// Listens on 0.0.0.0:REMOTE_PORT and serves phones for the rest of the process. A port that
/// cannot be opened, or serving that stops, is reported in one line on standard error.
boost::asio::awaitable<void> run_remote_server(shell::AppPtr app);

}  // namespace vantorelle::server
