// One whole HTTP connection with its session, over a socket pair: the input is everything a
// client sends before it stops sending. Whatever that is, the connection ends once the client
// has gone, and what the server wrote is HTTP answers with the checks' texts, and after a 101
// only whole WebSocket frames: texts of compact JSON with sorted keys, pongs, and a Close frame
// last.

#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "common/broadcast.hpp"
#include "common/json_text.hpp"
#include "config/app_state.hpp"
#include "config/default_config.hpp"
#include "fuzz_check.hpp"
#include "server/http_connection.hpp"
#include "support/fake_shell.hpp"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace vantorelle;

constexpr const char* PAIRING_CODE = "123456";
constexpr std::string_view TEXT = "text/plain; charset=utf-8";

// A fresh state for every input, so that wrong codes of earlier inputs do not lock pairing.
shell::AppPtr make_app() {
  Config board = default_config();
  board.settings.remote = {true, PAIRING_CODE};
  auto app = std::make_shared<fakes::FakeApp>();
  app->managed().manage(std::make_shared<AppState>("/nonexistent/config.json", board));
  return app;
}

const std::set<std::string, std::less<>> kBodies = {
    "",
    "Request method must be `GET`",
    "Connection header did not include 'upgrade'",
    "`Upgrade` header did not include 'websocket'",
    "`Sec-WebSocket-Key` header missing",
    "`Sec-WebSocket-Version` header did not include '13'",
    "WebSocket request couldn't be upgraded since no upgrade state was present",
};

std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (unsigned char c : bytes)
    value = value << 8 | c;
  return value;
}

void check_frames(std::string_view out) {
  while (!out.empty()) {
    FUZZ_CHECK(out.size() >= 2);
    const auto first = static_cast<unsigned char>(out[0]);
    const auto second = static_cast<unsigned char>(out[1]);
    FUZZ_CHECK((second & 0x80) == 0);  // a server never masks
    std::size_t at = 2;
    std::uint64_t length = second & 0x7f;
    if (length >= 126) {
      const std::size_t digits = length == 126 ? 2 : 8;
      FUZZ_CHECK(out.size() >= at + digits);
      length = big_endian(out.substr(at, digits));
      at += digits;
    }
    FUZZ_CHECK(out.size() - at >= length);
    const std::string_view payload = out.substr(at, length);
    out.remove_prefix(at + length);
    if (first == 0x88) {  // Close
      FUZZ_CHECK(out.empty());
      return;
    }
    if (first == 0x8a)  // the layer's own pong to a ping
      continue;
    FUZZ_CHECK(first == 0x81);  // one whole text message
    auto value = nlohmann::json::parse(payload, nullptr, false);
    FUZZ_CHECK(value.is_object() && value.contains("type"));
    FUZZ_CHECK(json_to_text(value) == payload);
  }
}

// The answers to plain requests, and the frames after a 101.
void check_output(std::string_view out) {
  while (!out.empty()) {
    http::response_parser<http::empty_body> parser;
    boost::beast::error_code ec;
    const std::size_t used = parser.put(asio::buffer(out.data(), out.size()), ec);
    FUZZ_CHECK(parser.is_header_done());
    out.remove_prefix(used);
    const auto& answer = parser.get();
    if (answer.result() == http::status::switching_protocols) {
      check_frames(out);
      return;
    }
    // Every answer says its length; a HEAD's refusal, the one 405 with a text, has no body.
    const auto length = parser.content_length();
    FUZZ_CHECK(length.has_value());
    const bool head_refusal = answer.result() == http::status::method_not_allowed &&
                              answer[http::field::content_type] == TEXT;
    const std::size_t body = head_refusal ? 0 : *length;
    FUZZ_CHECK(out.size() >= body);
    FUZZ_CHECK(head_refusal || kBodies.contains(out.substr(0, body)));
    out.remove_prefix(body);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  // The server's end on a loop of its own, which runs until the connection is over; presses run
  // on the runtime's blocking pool and come back to it.
  asio::io_context loop(1);
  asio::ip::tcp::socket server_end(loop);
  server_end.assign(asio::ip::tcp::v4(), ends[0]);
  asio::local::stream_protocol::socket client(loop);
  client.assign(asio::local::stream_protocol(), ends[1]);

  server::SessionOptions options;
  options.press = [](const shell::AppPtr&, std::string_view id) -> Status {
    if (id.starts_with("fail"))
      return make_error("ボタンが見つかりません");
    return {};
  };
  bool served = false;
  asio::co_spawn(loop, server::serve_connection(std::move(server_end), make_app(), options),
                 [&](std::exception_ptr failure) {
                   FUZZ_CHECK(!failure);
                   served = true;
                 });

  // The client sends everything, stops sending, and reads until the server closes.
  std::string output;
  asio::async_write(client, asio::buffer(data, size), [&](boost::system::error_code, std::size_t) {
    boost::system::error_code ignored;
    client.shutdown(asio::socket_base::shutdown_send, ignored);
  });
  asio::async_read(client, asio::dynamic_buffer(output),
                   [](boost::system::error_code, std::size_t) {});
  loop.run();

  FUZZ_CHECK(served);
  check_output(output);
  return 0;
}
