#pragma once

// One accepted TCP connection: HTTP/1.1 requests answered one after another until one to /ws
// is upgraded and becomes a phone's session.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>

#include "server/phone_session.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// The largest message, and so the largest frame, a phone may send.
inline constexpr std::size_t MAX_PHONE_MESSAGE = 16 * 1024 * 1024;

/// Serves the connection to its end. The socket's executor should be a strand of its own.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              shell::AppPtr app, SessionOptions options);

}  // namespace vantorelle::server
