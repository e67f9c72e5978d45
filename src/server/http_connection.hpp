#pragma once

// One accepted TCP connection: HTTP/1.1 requests answered one after another until one to /ws
// is upgraded and becomes a phone's session.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <memory>

#include "server/connection_set.hpp"
#include "server/phone_session.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// Serves the connection to its end, on the socket's executor, which must run its handlers one
/// at a time (one loop's thread, or a strand). Any connected stream socket will do, a socket
/// pair too. `end`, when given, learns which socket carries the connection and when its phone
/// has paired.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              shell::AppPtr app, SessionOptions options,
                                              std::shared_ptr<ConnectionEnd> end = nullptr);

}  // namespace vantorelle::server
