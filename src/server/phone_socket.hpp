#pragma once

// The phone's WebSocket. The handshake answer is written by the HTTP side; the WebSocket layer
// is then opened on the connection without writing its own answer, and first reads whatever the
// HTTP side had already received after the request.

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <string>
#include <utility>

namespace vantorelle::server {

/// A TCP socket that first serves bytes already received and can swallow writes for a while.
class HandoverStream {
 public:
  using executor_type = boost::asio::ip::tcp::socket::executor_type;
  using next_layer_type = boost::asio::ip::tcp::socket;

  HandoverStream(boost::asio::ip::tcp::socket socket, std::string received)
      : next_(std::move(socket)), received_(std::move(received)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  const next_layer_type& next_layer() const noexcept { return next_; }

  /// While on, writes complete at once without sending anything.
  void swallow_writes(bool on) { swallow_ = on; }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& b) {
          if (offset_ < received_.size()) {
            std::size_t n = boost::asio::buffer_copy(
                b, boost::asio::buffer(received_.data() + offset_, received_.size() - offset_));
            offset_ += n;
            if (offset_ == received_.size()) {
              received_.clear();
              received_.shrink_to_fit();
              offset_ = 0;
            }
            boost::asio::post(get_executor(),
                              boost::beast::bind_front_handler(std::move(handler),
                                                               boost::beast::error_code{}, n));
            return;
          }
          next_.async_read_some(b, std::move(handler));
        },
        token, buffers);
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) {
          if (swallow_) {
            boost::asio::post(get_executor(), boost::beast::bind_front_handler(
                                                  std::move(handler), boost::beast::error_code{},
                                                  boost::asio::buffer_size(b)));
            return;
          }
          next_.async_write_some(b, std::move(handler));
        },
        token, buffers);
  }

 private:
  boost::asio::ip::tcp::socket next_;
  std::string received_;
  std::size_t offset_ = 0;
  bool swallow_ = false;
};

inline void teardown(boost::beast::role_type role, HandoverStream& stream,
                     boost::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Handler>
void async_teardown(boost::beast::role_type role, HandoverStream& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

/// The server side of a phone's WebSocket, handshake complete.
using PhoneSocket = boost::beast::websocket::stream<HandoverStream>;

}  // namespace vantorelle::server
