#pragma once

// The connections an accept loop started and that have not ended yet. It keeps what strangers
// hold within bounds: connections that have not paired are few, the oldest of them is closed to
// make room for a new one, and all connections together stay below a number the program can
// spare. Every connection can also be ended and waited for: tests and benchmarks end their
// servers this way; the program's server runs for the rest of the process.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace vantorelle::server {

class ConnectionSet;

/// How many connections a set holds at most.
struct ConnectionLimits {
  /// Connections of every kind, paired phones among them.
  std::size_t connections = std::numeric_limits<std::size_t>::max();
  /// Connections whose phone has not paired yet (HTTP requests, upgraded connections waiting
  /// for their hello).
  std::size_t unpaired = std::numeric_limits<std::size_t>::max();
};

/// Descriptors the server leaves to the rest of the program (the window and its web view,
/// saves, presses and their child processes), however many connections come.
inline constexpr std::size_t RESERVED_DESCRIPTORS = 256;
/// Connections whose phone has not paired yet, at most: far more than phones that connect at
/// once, far fewer than a stranger could open.
inline constexpr std::size_t MAX_UNPAIRED_CONNECTIONS = 512;

/// The limits of the program's server when the process may hold `open_files` descriptors.
ConnectionLimits server_limits(std::size_t open_files);

/// One connection as its set sees it. Used only on the connection's own executor, but for
/// what its set does under its own lock.
class ConnectionEnd {
 public:
  ConnectionEnd(ConnectionSet* set, boost::asio::any_io_executor executor)
      : set_(set), executor_(std::move(executor)) {}

  /// The socket that carries the connection from now on (none once it is gone). When the
  /// connection was asked to end before, it is closed at once.
  void watch(boost::asio::ip::tcp::socket* socket);
  /// The phone has paired: the connection is never closed to make room any more.
  void paired();

 private:
  friend class ConnectionSet;
  void close();

  ConnectionSet* set_;  // outlives every end it made: each connection's task holds the set
  boost::asio::any_io_executor executor_;
  boost::asio::ip::tcp::socket* socket_ = nullptr;
  bool closing_ = false;
  bool paired_ = false;
  // Under the set's lock: the place among the unpaired connections, while there.
  std::list<std::shared_ptr<ConnectionEnd>>::iterator unpaired_at_;
  bool unpaired_ = false;
};

class ConnectionSet {
 public:
  explicit ConnectionSet(ConnectionLimits limits = {}) : limits_(limits) {}

  /// A new connection on `executor`; none after `close_all`, or when the set is full with
  /// paired phones. Beyond a limit, the oldest unpaired connection is closed to make room.
  std::shared_ptr<ConnectionEnd> add(boost::asio::any_io_executor executor);
  /// The connection has ended.
  void remove(const std::shared_ptr<ConnectionEnd>& end);

  /// Ends every connection, present and future: each one's socket is closed on its own
  /// executor, and its task ends as it would when the peer went away.
  void close_all();
  /// Waits until every connection has ended; false when `limit` passed first.
  bool wait_until_empty(std::chrono::steady_clock::duration limit);
  std::size_t size() const;
  std::size_t unpaired_count() const;

 private:
  friend class ConnectionEnd;
  void paired(ConnectionEnd& end);
  // Asks the oldest unpaired connection to end; false when there is none.
  bool close_oldest_unpaired();
  void leave_unpaired(ConnectionEnd& end);

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  std::unordered_set<std::shared_ptr<ConnectionEnd>> ends_;
  std::list<std::shared_ptr<ConnectionEnd>> unpaired_;  // oldest first
  bool closing_ = false;
};

}  // namespace vantorelle::server
