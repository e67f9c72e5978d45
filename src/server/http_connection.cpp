#include "server/http_connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/read_size.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <string_view>

#include "server/request_head.hpp"
#include "server/upgrade_check.hpp"

namespace vantorelle::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using beast::error_code;

constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::string_view HTTP2_PREFACE = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// A request must arrive whole within this time, so idle and half-open connections go away.
constexpr std::chrono::seconds REQUEST_TIMEOUT{30};
// How long a closing handshake may wait for the phone's answer.
constexpr std::chrono::seconds CLOSE_TIMEOUT{5};
// Bytes held while a request head or chunk header is incomplete: well over the parser's 8 KiB
// head limit, and a line that never ends (a chunk extension) cannot grow it further.
constexpr std::size_t READ_BUFFER_LIMIT = 64 * 1024;

enum class Opening { http1, http2, failed };

// Reads until the first bytes either are the HTTP/2 preface or differ from it.
asio::awaitable<Opening> opening(beast::tcp_stream& stream, beast::flat_buffer& buffer) {
  for (;;) {
    auto data = buffer.data();
    std::string_view got(static_cast<const char*>(data.data()), data.size());
    std::size_t n = std::min(got.size(), HTTP2_PREFACE.size());
    if (got.substr(0, n) != HTTP2_PREFACE.substr(0, n))
      co_return Opening::http1;
    if (n == HTTP2_PREFACE.size())
      co_return Opening::http2;
    auto [ec, read] = co_await stream.async_read_some(buffer.prepare(4096), as_tuple);
    if (ec)
      co_return Opening::failed;
    buffer.commit(read);
  }
}

// The path of a request target, without query; an absolute form gives its path.
std::string_view target_path(std::string_view target) {
  if (!target.starts_with('/')) {
    auto scheme_end = target.find("://");
    if (scheme_end == std::string_view::npos)
      return target;
    auto slash = target.find('/', scheme_end + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  return target.substr(0, target.find('?'));
}

Answer empty_answer(const RequestHead& request, http::status status) {
  Answer answer{status, request.version()};
  answer.content_length(0);
  return answer;
}

// The router: one route, /ws, for GET (and so HEAD); none when the request is to be upgraded.
std::optional<Answer> route(const RequestHead& request) {
  if (target_path(request.target()) != "/ws")
    return empty_answer(request, http::status::not_found);
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Answer answer = empty_answer(request, http::status::method_not_allowed);
    answer.set(http::field::allow, "GET,HEAD");
    return answer;
  }
  return check_upgrade(request);
}

// Reads the next request's head into `reader` and takes it from `buffer`; none when the
// connection ended or what came is not a head to answer.
asio::awaitable<std::optional<HeadRead>> read_head(beast::tcp_stream& stream,
                                                   beast::flat_buffer& buffer,
                                                   RequestHeadReader& reader) {
  for (;;) {
    HeadRead head = reader.put(buffer.data());
    if (head.status == HeadStatus::complete) {
      buffer.consume(head.used);
      co_return head;
    }
    const std::size_t room = beast::read_size(buffer, 65536);
    if (head.status == HeadStatus::refused || room == 0)
      co_return std::nullopt;
    auto [ec, n] = co_await stream.async_read_some(buffer.prepare(room), as_tuple);
    if (ec)
      co_return std::nullopt;
    buffer.commit(n);
  }
}

// Reads and forgets the rest of a request's body.
asio::awaitable<bool> discard_body(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                   RequestParser& parser) {
  char scratch[8192];
  while (!parser.is_done()) {
    parser.get().body().data = scratch;
    parser.get().body().size = sizeof scratch;
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, as_tuple);
    if (ec && ec != http::error::need_buffer)
      co_return false;
  }
  co_return true;
}

// What the WebSocket layer is shown so that it opens without answering: the real request
// passed our checks and its answer is already written.
http::request<http::empty_body> opening_request() {
  http::request<http::empty_body> request{http::verb::get, "/ws", 11};
  request.set(http::field::host, "localhost");
  request.set(http::field::connection, "upgrade");
  request.set(http::field::upgrade, "websocket");
  request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  request.set(http::field::sec_websocket_version, "13");
  return request;
}

// Makes the upgraded connection the phone's WebSocket and runs its session to the end.
asio::awaitable<void> hand_over(tcp::socket socket, std::string received, shell::AppPtr app,
                                SessionOptions options, ConnectionEnd* end) {
  PhoneSocket ws(HandoverStream(std::move(socket), std::move(received)));
  // The stream keeps its layers in one place for its whole life, moved or not.
  if (end)
    end->watch(&beast::get_lowest_layer(ws));
  // Every message goes out as one frame: the socket keeps Nagle's algorithm on.
  ws.auto_fragment(false);
  ws.set_option(
      websocket::stream_base::timeout{CLOSE_TIMEOUT, websocket::stream_base::none(), false});
  ws.next_layer().swallow_writes(true);
  auto [ec] = co_await ws.async_accept(opening_request(), as_tuple);
  ws.next_layer().swallow_writes(false);
  if (!ec)
    co_await handle_socket(std::move(ws), std::move(app), std::move(options), end);
  if (end)
    end->watch(nullptr);
}

// Answers plain requests until one is upgraded (true: the 101 answer is written and the
// connection is the WebSocket's from the next byte on) or the connection ends (false).
asio::awaitable<bool> serve_requests(beast::tcp_stream& stream, beast::flat_buffer& buffer) {
  stream.expires_after(REQUEST_TIMEOUT);
  if (co_await opening(stream, buffer) != Opening::http1)
    co_return false;

  for (;;) {
    stream.expires_after(REQUEST_TIMEOUT);
    RequestHeadReader reader;
    auto head = co_await read_head(stream, buffer, reader);
    if (!head)
      co_return false;
    RequestParser& parser = reader.parser();
    const RequestHead& request = parser.get().base();
    if (request.version() != 10 && request.version() != 11)
      co_return false;

    std::optional<Answer> answer = route(request);
    if (!answer) {
      if (!co_await discard_body(stream, buffer, parser))
        co_return false;
      Answer switching = switching_protocols(request);
      auto [wec, wn] = co_await http::async_write(stream, switching, as_tuple);
      co_return !wec;
    }

    // A client waiting for "100 Continue" sends no body: end the connection instead of
    // waiting for it. Any other body is read over after the answer.
    const bool body_pending = !parser.is_done();
    const bool keep_alive =
        !head->connection_unread && parser.keep_alive() &&
        !(body_pending && beast::iequals(request[http::field::expect], "100-continue"));
    answer->keep_alive(keep_alive);
    if (request.method() == http::verb::head)
      answer->body().clear();  // the length stays
    auto [wec, wn] = co_await http::async_write(stream, *answer, as_tuple);
    if (wec || !keep_alive) {
      error_code ignored;
      stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
      co_return false;
    }
    if (body_pending && !co_await discard_body(stream, buffer, parser))
      co_return false;
  }
}

}  // namespace

asio::awaitable<void> serve_connection(tcp::socket socket, shell::AppPtr app,
                                       SessionOptions options, std::shared_ptr<ConnectionEnd> end) {
  std::optional<tcp::socket> upgraded;
  std::string received;
  {
    // The request's stream and buffer last only as long as HTTP is spoken.
    beast::tcp_stream stream(std::move(socket));
    if (end)
      end->watch(&stream.socket());
    beast::flat_buffer buffer(READ_BUFFER_LIMIT);
    const bool switched = co_await serve_requests(stream, buffer);
    if (end)
      end->watch(nullptr);
    if (!switched)
      co_return;
    // What arrived after the request belongs to the WebSocket.
    received = beast::buffers_to_string(buffer.data());
    stream.expires_never();
    upgraded.emplace(stream.release_socket());
  }
  co_await hand_over(std::move(*upgraded), std::move(received), std::move(app), std::move(options),
                     end.get());
}

}  // namespace vantorelle::server
