#pragma once

// The listening socket and its accept loop: one task per accepted connection, each on the next
// loop of the runtime, where all of that connection's work then stays.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <tuple>

#include "common/result.hpp"
#include "server/connection_set.hpp"
#include "server/phone_session.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// A socket listening on `endpoint` with address reuse on and a backlog of 128, close-on-exec,
/// or the system's text of the failure.
Result<boost::asio::ip::tcp::acceptor> open_listener(
    boost::asio::any_io_executor executor, const boost::asio::ip::tcp::endpoint& endpoint);

/// Accepts one connection, its socket close-on-exec and on `socket_executor`, or the error.
boost::asio::awaitable<std::tuple<boost::system::error_code, boost::asio::ip::tcp::socket>>
accept_close_on_exec(boost::asio::ip::tcp::acceptor& listener,
                     boost::asio::any_io_executor socket_executor);

/// Accepts connections until the listener is closed or the task cancelled. A failure that
/// concerns one connection is skipped; any other pauses accepting for a second. Each connection
/// is kept in `connections` while it lasts, within its limits. Accepted sockets probe a peer
/// that has gone silent and end a connection it no longer answers.
boost::asio::awaitable<void> accept_connections(boost::asio::ip::tcp::acceptor listener,
                                                shell::AppPtr app, SessionOptions options,
                                                std::shared_ptr<ConnectionSet> connections);

}  // namespace vantorelle::server
