#pragma once

// Test peers that speak to the server over loopback: a WebSocket phone and a raw TCP client.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantorelle::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

/// Long enough never to be reached on a working server; only a broken one waits this long.
inline constexpr std::chrono::seconds SAFETY_LIMIT{20};

inline tcp::endpoint loopback(std::uint16_t port) {
  return {asio::ip::address_v4::loopback(), port};
}

/// What a phone saw next.
struct Frame {
  enum class Kind { text, binary, closed, dropped, timed_out };
  Kind kind;
  std::string text;
};

inline const char* kind_name(Frame::Kind k) {
  switch (k) {
    case Frame::Kind::text:
      return "text";
    case Frame::Kind::binary:
      return "binary";
    case Frame::Kind::closed:
      return "closed";
    case Frame::Kind::dropped:
      return "dropped";
    case Frame::Kind::timed_out:
      return "timed out";
  }
  return "?";
}

/// A phone: a WebSocket client with its own I/O context, driven synchronously.
class PhoneClient {
 public:
  explicit PhoneClient(std::uint16_t port) : ws_(context_) {
    beast::get_lowest_layer(ws_).connect(loopback(port));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws");
    // The server may end the connection while this side still answers its Close frame; the
    // read then reports that failure, but the Close frame did arrive.
    ws_.control_callback([this](beast::websocket::frame_type kind, beast::string_view) {
      if (kind == beast::websocket::frame_type::close)
        got_close_ = true;
    });
  }

  /// A client that said hello with `code` and received the board.
  static std::unique_ptr<PhoneClient> paired(std::uint16_t port, const std::string& code) {
    auto phone = std::make_unique<PhoneClient>(port);
    phone->send(R"({"type":"hello","code":")" + code + R"("})");
    Frame board = phone->read();
    if (board.kind != Frame::Kind::text ||
        board.text.find(R"("type":"config")") == std::string::npos)
      throw std::runtime_error("not paired: " + std::string(kind_name(board.kind)) + " " +
                               board.text);
    return phone;
  }

  void send(const std::string& text) {
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  void send_binary(const std::string& bytes) {
    ws_.binary(true);
    ws_.write(asio::buffer(bytes));
  }
  void send_ping() { ws_.ping({}); }
  /// Bytes as they are, past the WebSocket layer: for frames no client would send.
  void send_raw(const std::string& bytes) {
    asio::write(beast::get_lowest_layer(ws_).socket(), asio::buffer(bytes));
  }

  /// The next message, or how the connection ended.
  Frame read(std::chrono::steady_clock::duration limit = SAFETY_LIMIT) {
    buffer_.clear();
    std::optional<Frame> frame;
    ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
      if (!ec) {
        frame = Frame{ws_.got_text() ? Frame::Kind::text : Frame::Kind::binary,
                      beast::buffers_to_string(buffer_.data())};
      } else if (ec == beast::websocket::error::closed || got_close_) {
        frame = Frame{Frame::Kind::closed, {}};
      } else {
        frame = Frame{Frame::Kind::dropped, ec.message()};
      }
    });
    context_.restart();
    context_.run_for(limit);
    if (!frame) {
      beast::get_lowest_layer(ws_).close();
      context_.restart();
      context_.run();
      return Frame{Frame::Kind::timed_out, {}};
    }
    return *frame;
  }

  beast::websocket::stream<beast::tcp_stream>& socket() { return ws_; }

 private:
  asio::io_context context_;
  beast::websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  bool got_close_ = false;
};

/// A plain TCP client for HTTP and for garbage.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) : socket_(context_) { socket_.connect(loopback(port)); }

  void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

  /// One HTTP answer; `head` when it answers a HEAD request (no body follows).
  beast::http::response<beast::http::string_body> answer(bool head = false) {
    beast::http::response_parser<beast::http::string_body> parser;
    parser.skip(head);
    beast::error_code result = asio::error::timed_out;
    beast::http::async_read(socket_, buffer_, parser,
                            [&](beast::error_code ec, std::size_t) { result = ec; });
    drive();
    if (result)
      throw std::runtime_error("no answer: " + result.message());
    return parser.release();
  }

  /// Everything until the server closes the connection ("timed out" when it never does).
  std::string rest() {
    std::string all = beast::buffers_to_string(buffer_.data());
    buffer_.clear();
    bool ended = false;
    char chunk[4096];
    std::function<void(beast::error_code, std::size_t)> on_read = [&](beast::error_code ec,
                                                                      std::size_t n) {
      all.append(chunk, n);
      if (ec) {
        ended = true;
        return;
      }
      socket_.async_read_some(asio::buffer(chunk), on_read);
    };
    socket_.async_read_some(asio::buffer(chunk), on_read);
    const bool in_time = drive();
    return in_time && ended ? all : "timed out";
  }

  tcp::socket& socket() { return socket_; }

 private:
  // Runs the started reads; false when they had to be cut off at the safety limit.
  bool drive() {
    context_.restart();
    context_.run_for(SAFETY_LIMIT);
    if (context_.stopped())
      return true;
    socket_.close();
    context_.restart();
    context_.run();
    return false;
  }

  asio::io_context context_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
};

}  // namespace vantorelle::testing
