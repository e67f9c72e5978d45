#pragma once

// Reading a request's head with Beast's parser. The parser refuses a head whose Connection or
// Proxy-Connection header is not a plain list of tokens (bytes that are not UTF-8,
// "upgrade;q=1"), which would leave the client without an answer. Such a head is read anyway,
// with those headers' values as they came, so that it is routed and checked like any other.

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantorelle::server {

/// The parser of one request; its body is only ever read over, so its size is not limited.
using RequestParser = boost::beast::http::request_parser<boost::beast::http::buffer_body>;

enum class HeadStatus {
  incomplete,  // more bytes are needed
  complete,    // the parser holds the head; `used` bytes of it were taken
  refused,     // not a request head the server reads
};

struct HeadRead {
  HeadStatus status = HeadStatus::incomplete;
  std::size_t used = 0;
  /// The Connection header could not be read as a list, so whether the client wants the
  /// connection kept is unknown.
  bool connection_unread = false;
};

/// Parses one request head out of the bytes received so far.
class RequestHeadReader {
 public:
  RequestHeadReader();

  /// `received` is everything received since the head's first byte: call again with more
  /// after `incomplete`, which takes nothing. Once `complete`, the caller consumes `used` bytes
  /// and goes on with `parser()` for the body.
  HeadRead put(boost::asio::const_buffer received);
  RequestParser& parser() { return *parser_; }

 private:
  HeadRead read_unlisted_connection(std::string_view head);

  std::optional<RequestParser> parser_;
  std::size_t searched_ = 0;  // bytes already searched for the head's end
  bool method_read_ = false;  // the request line's method and the blank after it have come
};

}  // namespace vantorelle::server
