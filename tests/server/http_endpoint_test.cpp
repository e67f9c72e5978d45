// What a client sees on the server's port before any session: routing, the upgrade checks and
// the handshake answer, over loopback; and one whole connection served over a socket pair.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/use_future.hpp>
#include <thread>

#include "server/http_connection.hpp"
#include "server/upgrade_check.hpp"
#include "test_server.hpp"

namespace vantorelle::testing {
namespace {

namespace http = beast::http;

constexpr const char* TEXT = "text/plain; charset=utf-8";

std::string request(std::string_view head_lines) {
  return std::string(head_lines) + "Host: 127.0.0.1\r\n\r\n";
}

constexpr const char* UPGRADE_HEADERS =
    "Connection: Upgrade\r\nUpgrade: websocket\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";

TEST(HttpEndpoint, AnswersRoutesAndFailedChecks) {
  TestServer server;
  const struct {
    std::string head;
    unsigned status;
    std::string body;
  } cases[] = {
      // A browser's plain GET has no upgrade headers.
      {"GET /ws HTTP/1.1\r\n", 400, "Connection header did not include 'upgrade'"},
      // Only the first failed check answers: no connection header and a wrong version.
      {"GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: x\r\n"
       "Sec-WebSocket-Version: 8\r\n",
       400, "Connection header did not include 'upgrade'"},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket, h2c\r\n"
       "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 13\r\n",
       400, "`Upgrade` header did not include 'websocket'"},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Version: 13\r\n",
       400, "`Sec-WebSocket-Key` header missing"},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Key: x\r\n"
       "Sec-WebSocket-Version: 8\r\n",
       400, "`Sec-WebSocket-Version` header did not include '13'"},
      // Of a repeated header the first counts.
      {"GET /ws HTTP/1.1\r\nConnection: close\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Key: x\r\nSec-WebSocket-Version: 13\r\n",
       400, "Connection header did not include 'upgrade'"},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Key: x\r\n"
       "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Version: 8\r\n",
       101, ""},
      // HTTP/1.0 cannot switch protocols.
      {std::string("GET /ws HTTP/1.0\r\n") + UPGRADE_HEADERS, 426,
       "WebSocket request couldn't be upgraded since no upgrade state was present"},
      {"GET /ws/ HTTP/1.1\r\n", 404, ""},
      {"GET / HTTP/1.1\r\n", 404, ""},
      {"GET /wss HTTP/1.1\r\n", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    RawClient client(server.port());
    client.send(request(c.head));
    auto answer = client.answer();
    EXPECT_EQ(answer.result_int(), c.status);
    if (c.status == 101)
      continue;
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer[http::field::content_length], std::to_string(c.body.size()));
    EXPECT_EQ(answer[http::field::content_type], c.body.empty() ? "" : TEXT);
  }
}

TEST(HttpEndpoint, OtherMethodsOnWsAndHead) {
  TestServer server;
  RawClient client(server.port());
  // Plain requests keep the connection: all three go over one connection.
  client.send(request("POST /ws HTTP/1.1\r\nContent-Length: 0\r\n"));
  auto post = client.answer();
  EXPECT_EQ(post.result_int(), 405);
  EXPECT_EQ(post[http::field::allow], "GET,HEAD");
  EXPECT_EQ(post.body(), "");

  client.send(request(std::string("HEAD /ws HTTP/1.1\r\n") + UPGRADE_HEADERS));
  auto head = client.answer(true);
  EXPECT_EQ(head.result_int(), 405);

  client.send(request("DELETE /ws HTTP/1.1\r\n"));
  EXPECT_EQ(client.answer()[http::field::allow], "GET,HEAD");
  // HEAD lost its body: nothing but the DELETE answer's empty body followed.
  client.socket().shutdown(tcp::socket::shutdown_send);
  EXPECT_EQ(client.rest(), "");
}

TEST(HttpEndpoint, ABodyIsReadOverWhenTheConnectionGoesOn) {
  TestServer server;
  RawClient client(server.port());
  client.send(
      "POST /other HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n0\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(client.answer().result_int(), 404);
  // The body is read over, not taken for a request of its own.
  EXPECT_EQ(client.answer().result_int(), 404);
}

TEST(HttpEndpoint, HandshakeAnswerHasTheThreeHeadersOnly) {
  TestServer server;
  RawClient client(server.port());
  // The example key of RFC 6455 section 1.3; a subprotocol and compression are asked for.
  client.send(request(std::string("GET /ws HTTP/1.1\r\n") + UPGRADE_HEADERS +
                      "Sec-WebSocket-Protocol: chat\r\n"
                      "Sec-WebSocket-Extensions: permessage-deflate; client_max_window_bits\r\n"
                      "Origin: http://elsewhere.example\r\n"));
  auto answer = client.answer(true);
  EXPECT_EQ(answer.result_int(), 101);
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& f : answer)
    fields.emplace_back(f.name_string(), f.value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Connection", "upgrade"},
      {"Upgrade", "websocket"},
      {"Sec-WebSocket-Accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},
  };
  EXPECT_EQ(fields, expected);
}

TEST(HttpEndpoint, HeaderValuesAreCheckedLoosely) {
  TestServer server;
  const std::string cases[] = {
      "Connection: keep-alive, Upgrade\r\nUpgrade: WebSocket\r\n",  // list; mixed case
      "Connection: xUPGRADEx\r\nUpgrade: websocket\r\n",            // anywhere in the value
  };
  for (const auto& lines : cases) {
    SCOPED_TRACE(lines);
    RawClient client(server.port());
    client.send(request("GET /ws HTTP/1.1\r\n" + lines +
                        "Sec-WebSocket-Key: short\r\nSec-WebSocket-Version: 13\r\n"));
    auto answer = client.answer(true);
    EXPECT_EQ(answer.result_int(), 101);
    EXPECT_EQ(answer[http::field::sec_websocket_accept], server::websocket_accept("short"));
  }
}

// The parser takes Connection and Proxy-Connection for lists of tokens; values that are none
// still get the answer of the check they fail, and the connection ends after it.
TEST(HttpEndpoint, ConnectionValuesThatAreNoListAreCheckedAsSent) {
  TestServer server;
  const std::string upgrade_rest =
      "Upgrade: websocket\r\nSec-WebSocket-Key: x\r\nSec-WebSocket-Version: 13\r\n";
  const struct {
    std::string head;
    unsigned status;
    std::string body;
  } cases[] = {
      {"GET /ws HTTP/1.1\r\nConnection: upgrade\xff\r\n" + upgrade_rest, 400,
       "Connection header did not include 'upgrade'"},  // not UTF-8
      {"GET /ws HTTP/1.1\r\nConnection: upgrade;q=1\r\n", 400,
       "`Upgrade` header did not include 'websocket'"},  // check 2 passes, check 3 fails
      {"GET /ws HTTP/1.1\r\nConnection: upgrade;q=1\r\n" + upgrade_rest, 101, ""},
      // Of repeated ones the first counts, also across a folded line.
      {"GET /ws HTTP/1.1\r\nX-Folded: a\r\n b\r\nConnection: close\r\n"
       "Connection: upgrade;q=1\r\n" +
           upgrade_rest,
       400, "Connection header did not include 'upgrade'"},
      {"GET /ws HTTP/1.1\r\nConnection: upgrade;q=1\r\nConnection: close\r\n" + upgrade_rest, 101,
       ""},
      {"GET /ws HTTP/1.1\r\nConnection: Upgrade\r\nProxy-Connection: a;b\r\n" + upgrade_rest, 101,
       ""},
      {"GET / HTTP/1.1\r\nConnection: a;b\r\n", 404, ""},
      {"POST /ws HTTP/1.1\r\nConnection: a;b\r\nContent-Length: 0\r\n", 405, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    RawClient client(server.port());
    client.send(request(c.head));
    auto answer = client.answer(c.status == 101);
    EXPECT_EQ(answer.result_int(), c.status);
    if (c.status == 101)
      continue;
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer[http::field::connection], "close");
    EXPECT_EQ(client.rest(), "");
  }
}

TEST(HttpEndpoint, HeadsWithOtherFaultsBesideSuchAValueGetNoAnswer) {
  TestServer server;
  const std::string heads[] = {
      "GET /ws HTTP/1.1\r\nConnection: a;b\r\nContent-Length: x\r\n",
      "GET /ws HTTP/1.1\r\nConnection: upgrade\x01\r\n",  // a control byte is no value at all
  };
  for (const auto& head : heads) {
    SCOPED_TRACE(head);
    RawClient client(server.port());
    client.send(request(head));
    EXPECT_EQ(client.rest(), "");
  }
}

TEST(HttpEndpoint, Http2PrefaceIsClosedWithoutAnswer) {
  TestServer server;
  RawClient client(server.port());
  using namespace std::literals;
  client.send("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n\0\0\0\4\0\0\0\0\0"s);
  EXPECT_EQ(client.rest(), "");
}

TEST(HttpEndpoint, StandardClientUpgradesAndBytesSentEarlyAreKept) {
  TestServer server;
  PhoneClient phone(server.port());
  EXPECT_TRUE(phone.socket().is_open());

  // A hello in the same packet as the request is read as the session's first message.
  RawClient raw(server.port());
  // A masked text frame with a zero mask, so the payload stands as it is.
  std::string hello = R"({"type":"hello","code":"123456"})";
  std::string frame =
      std::string("\x81") + char(0x80 | hello.size()) + std::string(4, '\0') + hello;
  raw.send(request(std::string("GET /ws HTTP/1.1\r\n") + UPGRADE_HEADERS) + frame);
  EXPECT_EQ(raw.answer(true).result_int(), 101);
  raw.socket().shutdown(tcp::socket::shutdown_send);
  std::string rest = raw.rest();
  EXPECT_NE(rest.find(R"("type":"config")"), std::string::npos);
}

}  // namespace
}  // namespace vantorelle::testing

namespace vantorelle::testing {
namespace {

TEST(Listener, PortInUseGivesTheSystemsText) {
  auto first = server::open_listener(runtime_executor(), loopback(0));
  ASSERT_TRUE(first.has_value()) << first.error();
  auto second = server::open_listener(runtime_executor(), loopback(first->local_endpoint().port()));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "Address already in use (os error 98)");
}

bool close_on_exec(int fd) {
  return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST(Listener, ListeningAndAcceptedSocketsAreCloseOnExec) {
  auto listener = server::open_listener(runtime_executor(), loopback(0));
  ASSERT_TRUE(listener.has_value()) << listener.error();
  EXPECT_TRUE(close_on_exec(listener->native_handle()));

  // The accepted socket's flag, or none when accepting failed.
  auto accepted = asio::co_spawn(
      runtime_executor(),
      [&]() -> asio::awaitable<std::optional<bool>> {
        auto [ec, socket] = co_await server::accept_close_on_exec(*listener, runtime_executor());
        if (ec || !socket.is_open())
          co_return std::nullopt;
        co_return close_on_exec(socket.native_handle());
      },
      asio::use_future);
  tcp::socket client(runtime_executor());
  client.connect(listener->local_endpoint());
  ASSERT_EQ(accepted.wait_for(SAFETY_LIMIT), std::future_status::ready);
  EXPECT_EQ(accepted.get(), std::optional<bool>(true));
}

TEST(HttpEndpoint, ServesOneWholeConnectionOverASocketPair) {
  auto app = std::make_shared<fakes::FakeApp>();
  app->managed().manage(std::make_shared<AppState>("/nonexistent/config.json", test_board()));
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);

  // The server's end on a loop of the test's own, which runs until the connection is over.
  asio::io_context loop;
  tcp::socket server_end(loop);
  server_end.assign(tcp::v4(), ends[0]);
  bool served = false;
  asio::co_spawn(loop,
                 server::serve_connection(std::move(server_end), app, server::SessionOptions{}),
                 [&](std::exception_ptr) { served = true; });

  std::thread phone([fd = ends[1]] {
    asio::io_context context;
    beast::websocket::stream<asio::local::stream_protocol::socket> ws(context);
    ws.next_layer().assign(asio::local::stream_protocol(), fd);
    ws.handshake("localhost", "/ws");
    ws.text(true);
    beast::flat_buffer buffer;
    ws.write(asio::buffer(std::string(R"({"type":"hello","code":"123456"})")));
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), config_frame(test_board()));
    buffer.clear();
    ws.write(asio::buffer(std::string(R"({"type":"ping"})")));
    ws.read(buffer);
    EXPECT_EQ(beast::buffers_to_string(buffer.data()), R"({"type":"pong"})");
    ws.close(beast::websocket::close_code::normal);
  });
  loop.run();
  phone.join();
  EXPECT_TRUE(served);
}

}  // namespace
}  // namespace vantorelle::testing
