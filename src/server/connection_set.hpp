#pragma once

// The connections an accept loop started and that have not ended yet, so that every one of them
// can be ended and waited for. Tests and benchmarks end their servers this way; the program's
// server runs for the rest of the process.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace vantorelle::server {

/// One connection as its set sees it. Used only on the connection's own executor.
class ConnectionEnd {
 public:
  explicit ConnectionEnd(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

  /// The socket that carries the connection from now on (none once it is gone). When the
  /// connection was asked to end before, it is closed at once.
  void watch(boost::asio::ip::tcp::socket* socket);

 private:
  friend class ConnectionSet;
  void close();

  boost::asio::any_io_executor executor_;
  boost::asio::ip::tcp::socket* socket_ = nullptr;
  bool closing_ = false;
};

class ConnectionSet {
 public:
  /// A new connection on `executor`, or none after `close_all`.
  std::shared_ptr<ConnectionEnd> add(boost::asio::any_io_executor executor);
  /// The connection has ended.
  void remove(const std::shared_ptr<ConnectionEnd>& end);

  /// Ends every connection, present and future: each one's socket is closed on its own
  /// executor, and its task ends as it would when the peer went away.
  void close_all();
  /// Waits until every connection has ended; false when `limit` passed first.
  bool wait_until_empty(std::chrono::steady_clock::duration limit);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  std::unordered_set<std::shared_ptr<ConnectionEnd>> ends_;
  bool closing_ = false;
};

}  // namespace vantorelle::server
