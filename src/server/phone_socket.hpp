#pragma once

// The phone's WebSocket. The handshake answer is written by the HTTP side; the WebSocket layer
// is then opened on the connection without writing its own answer, and first reads whatever the
// HTTP side had already received after the request. Every byte read passes the frame limit.

#include <algorithm>
#include <boost/asio/associator.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <cstddef>
#include <string>
#include <utility>

#include "server/frame_limit.hpp"

namespace vantorelle::server {

/// The largest message a phone may send before its hello was accepted: a hello is a few dozen
/// bytes, and what a stranger sends must not cost much memory.
inline constexpr std::size_t MAX_HELLO_MESSAGE = 4 * 1024;
/// The largest message a paired phone may send, after joining its fragments.
inline constexpr std::size_t MAX_PHONE_MESSAGE = 64 * 1024 * 1024;
/// The largest payload of one frame.
inline constexpr std::size_t MAX_PHONE_FRAME = 16 * 1024 * 1024;

namespace detail {

// A read's handler, which first shows the bytes read to the frame limit; the associated
// executor, allocator and cancellation slot are the wrapped handler's.
template <class Handler, class Buffers>
struct LimitedRead {
  Handler handler;
  Buffers buffers;
  FrameLimit* limit;

  void operator()(boost::beast::error_code ec, std::size_t n) {
    if (!ec && !pass(*limit, buffers, n))
      ec = boost::beast::websocket::error::message_too_big;
    std::move(handler)(ec, n);
  }

  static bool pass(FrameLimit& limit, const Buffers& buffers, std::size_t n) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         n > 0 && it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::const_buffer b = *it;
      const std::size_t size = std::min(n, b.size());
      if (!limit.pass(static_cast<const unsigned char*>(b.data()), size))
        return false;
      n -= size;
    }
    return true;
  }
};

}  // namespace detail

/// A TCP socket that first serves bytes already received, can swallow writes for a while, and
/// fails a read that brings the header of a frame over MAX_PHONE_FRAME.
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
            boost::beast::error_code ec;
            if (!limit_.pass(reinterpret_cast<const unsigned char*>(received_.data()) + offset_, n))
              ec = boost::beast::websocket::error::message_too_big;
            offset_ += n;
            if (offset_ == received_.size()) {
              received_.clear();
              received_.shrink_to_fit();
              offset_ = 0;
            }
            boost::asio::post(get_executor(),
                              boost::beast::bind_front_handler(std::move(handler), ec, n));
            return;
          }
          next_.async_read_some(b, detail::LimitedRead<decltype(handler), MutableBuffers>{
                                       std::move(handler), b, &limit_});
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
  FrameLimit limit_{MAX_PHONE_FRAME};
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

}  // namespace vantorelle::server

template <template <class, class> class Associator, class Handler, class Buffers,
          class DefaultCandidate>
struct boost::asio::associator<
    Associator, vantorelle::server::detail::LimitedRead<Handler, Buffers>, DefaultCandidate>
    : Associator<Handler, DefaultCandidate> {
  static typename Associator<Handler, DefaultCandidate>::type get(
      const vantorelle::server::detail::LimitedRead<Handler, Buffers>& read) noexcept {
    return Associator<Handler, DefaultCandidate>::get(read.handler);
  }
  static auto get(const vantorelle::server::detail::LimitedRead<Handler, Buffers>& read,
                  const DefaultCandidate& candidate) noexcept
      -> decltype(Associator<Handler, DefaultCandidate>::get(read.handler, candidate)) {
    return Associator<Handler, DefaultCandidate>::get(read.handler, candidate);
  }
};

namespace vantorelle::server {

/// The server side of a phone's WebSocket, handshake complete.
using PhoneSocket = boost::beast::websocket::stream<HandoverStream>;

}  // namespace vantorelle::server
