// The floor of a phone's connection: the least a server can do for it, measured with the same
// load generator as the program (wsload connect). Beast's own handshake on any path, then the
// board's config frame for the first text, with no check of anything; one event loop per CPU,
// each connection on the next, as the program runs them.
//
//   board_floor PORT BOARD     BOARD: a config.json, e.g. the phone benchmark's board.json

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/runtime.hpp"
#include "config/config_frame.hpp"
#include "config/config_json.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<void> session(tcp::socket socket, std::shared_ptr<const std::string> frame) {
  beast::websocket::stream<tcp::socket> ws(std::move(socket));
  ws.auto_fragment(false);  // one frame, as the program sends it
  if (auto [ec] = co_await ws.async_accept(as_tuple); ec)
    co_return;
  beast::flat_buffer buffer;
  if (auto [ec, n] = co_await ws.async_read(buffer, as_tuple); ec)
    co_return;
  if (auto [ec, n] = co_await ws.async_write(asio::buffer(*frame), as_tuple); ec)
    co_return;
  for (;;) {
    buffer.clear();
    if (auto [ec, n] = co_await ws.async_read(buffer, as_tuple); ec)
      co_return;
  }
}

asio::awaitable<void> accept(tcp::acceptor listener, std::shared_ptr<const std::string> frame) {
  for (;;) {
    auto [ec, socket] = co_await listener.async_accept(vantorelle::runtime_executor(), as_tuple);
    if (ec)
      continue;
    auto loop = socket.get_executor();
    asio::post(loop, [loop, socket = std::move(socket), frame]() mutable {
      asio::co_spawn(loop, session(std::move(socket), frame), asio::detached);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: board_floor PORT BOARD\n");
    return 2;
  }
  std::ifstream file(argv[2]);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto board = vantorelle::config_from_json(text);
  if (!board) {
    std::fprintf(stderr, "board_floor: %s: %s\n", argv[2], board.error().c_str());
    return 1;
  }
  auto frame = std::make_shared<const std::string>(vantorelle::config_frame(*board));
  auto& runtime = vantorelle::process_runtime();
  tcp::acceptor listener(runtime.listen_executor());
  boost::system::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(),
                               static_cast<unsigned short>(std::stoi(argv[1])));
  listener.open(endpoint.protocol(), ec);
  if (!ec)
    listener.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec)
    listener.bind(endpoint, ec);
  if (!ec)
    listener.listen(128, ec);
  if (ec) {
    std::fprintf(stderr, "board_floor: %s\n", ec.message().c_str());
    return 1;
  }
  std::printf("board_floor: port %s, %zu-byte frame, %zu loops\n", argv[1], frame->size(),
              runtime.loop_count());
  std::fflush(stdout);
  auto loop = listener.get_executor();
  asio::co_spawn(loop, accept(std::move(listener), frame), asio::detached);
  for (;;)
    pause();
}
