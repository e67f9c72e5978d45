#include "server/listener.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/system_error.hpp"
#include "server/http_connection.hpp"

namespace vantorelle::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr int LISTEN_BACKLOG = 128;
constexpr std::chrono::seconds ACCEPT_PAUSE{1};

std::string error_text(const error_code& ec) {
  if (ec.category() == boost::system::system_category())
    return system_error_text(ec.value());
  return ec.message();
}

bool concerns_one_connection(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::connection_refused;
}

}  // namespace

Result<tcp::acceptor> open_listener(asio::any_io_executor executor, const tcp::endpoint& endpoint) {
  tcp::acceptor listener(executor);
  error_code ec;
  listener.open(endpoint.protocol(), ec);
  if (!ec)
    listener.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec)
    listener.bind(endpoint, ec);
  if (!ec)
    listener.listen(LISTEN_BACKLOG, ec);
  if (ec)
    return make_error(error_text(ec));
  return listener;
}

asio::awaitable<void> accept_connections(tcp::acceptor listener, shell::AppPtr app,
                                         SessionOptions options) {
  auto executor = listener.get_executor();
  for (;;) {
    // Each connection on a strand of its own: its session and reader never run at once.
    auto [ec, socket] = co_await listener.async_accept(asio::make_strand(executor),
                                                       asio::as_tuple(asio::use_awaitable));
    if (!ec) {
      asio::co_spawn(socket.get_executor(), serve_connection(std::move(socket), app, options),
                     asio::detached);
      continue;
    }
    if (ec == asio::error::operation_aborted || !listener.is_open())
      co_return;
    if (concerns_one_connection(ec))
      continue;
    asio::steady_timer pause(executor, ACCEPT_PAUSE);
    auto [wait_ec] = co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
    if (wait_ec)
      co_return;
  }
}

}  // namespace vantorelle::server
