#include "server/listener.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/failure_report.hpp"
#include "common/runtime.hpp"
#include "common/system_error.hpp"
#include "server/freed_memory.hpp"
#include "server/http_connection.hpp"

namespace vantorelle::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr int LISTEN_BACKLOG = 128;
constexpr std::chrono::seconds ACCEPT_PAUSE{1};

// A phone that leaves without a word (out of range, battery out) must not hold its session for
// ever: after this long without a sign of life the connection is probed, and given up when the
// probes go unanswered or sent data stays unacknowledged for KEEPALIVE_GIVE_UP. A live phone
// pings every 15 seconds, so it never gets there.
constexpr int KEEPALIVE_IDLE_SECONDS = 30;
constexpr int KEEPALIVE_INTERVAL_SECONDS = 10;
constexpr int KEEPALIVE_PROBES = 3;
constexpr unsigned KEEPALIVE_GIVE_UP_MS =
    (KEEPALIVE_IDLE_SECONDS + KEEPALIVE_INTERVAL_SECONDS * KEEPALIVE_PROBES) * 1000;

void keep_alive(int fd) {
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
#if defined(TCP_KEEPIDLE)
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KEEPALIVE_IDLE_SECONDS, sizeof(int));
#elif defined(TCP_KEEPALIVE)
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPALIVE, &KEEPALIVE_IDLE_SECONDS, sizeof(int));
#endif
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KEEPALIVE_INTERVAL_SECONDS, sizeof(int));
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KEEPALIVE_PROBES, sizeof(int));
#ifdef TCP_USER_TIMEOUT
  // Probes are sent only while nothing is unacknowledged: forwarded saves to a phone that is
  // gone would otherwise be retried for a quarter of an hour.
  ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &KEEPALIVE_GIVE_UP_MS,
               sizeof KEEPALIVE_GIVE_UP_MS);
#endif
}

bool concerns_one_connection(const error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::connection_refused;
}

}  // namespace

Result<tcp::acceptor> open_listener(asio::any_io_executor executor, const tcp::endpoint& endpoint) {
  tcp::acceptor listener(executor);
  error_code ec;
  // Close-on-exec from the start, so no program launched from the board keeps the port.
  const int fd = ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC,
                          endpoint.protocol().protocol());
  if (fd < 0)
    return make_error(system_error_text(errno));
  listener.assign(endpoint.protocol(), fd, ec);
  if (ec)
    ::close(fd);
  // Accepting tries first and waits only when nothing is there.
  if (!ec)
    listener.non_blocking(true, ec);
  if (!ec)
    listener.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec)
    listener.bind(endpoint, ec);
  if (!ec)
    listener.listen(LISTEN_BACKLOG, ec);
  if (ec)
    return make_error(system_error_text(ec));
  return listener;
}

asio::awaitable<std::tuple<error_code, tcp::socket>> accept_close_on_exec(
    tcp::acceptor& listener, asio::any_io_executor socket_executor) {
  for (;;) {
    // Close-on-exec set atomically, unlike Asio's own accept.
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listener.native_handle(), reinterpret_cast<sockaddr*>(&peer), &size,
                             SOCK_CLOEXEC);
    if (fd >= 0) {
      keep_alive(fd);
      error_code ec;
      tcp::socket socket(socket_executor);
      socket.assign(peer.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
      if (ec)
        ::close(fd);
      co_return std::tuple{ec, std::move(socket)};
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      co_return std::tuple{error_code(errno, boost::system::system_category()),
                           tcp::socket(socket_executor)};
    auto [ec] =
        co_await listener.async_wait(tcp::acceptor::wait_read, asio::as_tuple(asio::use_awaitable));
    if (ec)
      co_return std::tuple{ec, tcp::socket(socket_executor)};
  }
}

asio::awaitable<void> accept_connections(tcp::acceptor listener, shell::AppPtr app,
                                         SessionOptions options,
                                         std::shared_ptr<ConnectionSet> connections) {
  auto executor = listener.get_executor();
  auto freed = std::make_shared<FreedMemory>();
  for (;;) {
    // Each connection on the next loop in turn: its handlers all run on that loop's one thread,
    // so they need no strand, and the connections spread over the cores.
    auto [ec, socket] = co_await accept_close_on_exec(listener, runtime_executor());
    if (!ec) {
      auto loop = socket.get_executor();
      std::shared_ptr<ConnectionEnd> end = connections->add(loop);
      if (!end)
        continue;  // refused: the socket goes with this pass
      // Started on its own loop, so that what the connection allocates comes from that
      // thread's memory, and what is freed when it ends can go back to the system together.
      freed->connection_started();
      asio::post(
          loop, [socket = std::move(socket), app, options, connections, end, freed]() mutable {
            auto loop = socket.get_executor();
            asio::co_spawn(
                loop, serve_connection(std::move(socket), std::move(app), std::move(options), end),
                [connections, end, freed](std::exception_ptr failure) {
                  if (failure)
                    report_exception("電話との接続", failure);
                  connections->remove(end);
                  freed->connection_ended();
                });
          });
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
