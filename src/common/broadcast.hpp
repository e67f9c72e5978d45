#pragma once

// A broadcast channel of texts: one sender usable from any thread, any number of receivers,
// a fixed number of messages kept for each receiver. A send never blocks; a receiver that fell
// behind learns how many messages it missed and goes on with the oldest one still kept.

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "common/result.hpp"

namespace vantorelle {

namespace detail {
struct BroadcastCore;
struct BroadcastSlot;
}  // namespace detail

class BroadcastReceiver;

/// The receiver missed this many messages; the next receive answers the oldest one kept.
struct Lagged {
  std::uint64_t missed = 0;
  bool operator==(const Lagged&) const = default;
};
/// No sender is left and every kept message was received.
struct Closed {
  bool operator==(const Closed&) const = default;
};
/// Nothing to receive yet (only from `try_recv`).
struct Empty {
  bool operator==(const Empty&) const = default;
};

using BroadcastItem = std::variant<std::string, Lagged, Closed, Empty>;

class BroadcastSender {
 public:
  BroadcastSender(const BroadcastSender&);
  BroadcastSender& operator=(const BroadcastSender&);
  BroadcastSender(BroadcastSender&&) noexcept;
  BroadcastSender& operator=(BroadcastSender&&) noexcept;
  ~BroadcastSender();

  /// Sends to every receiver; fails only when there is none.
  Status send(std::string message) const;
  /// A new receiver that gets the messages sent from now on.
  BroadcastReceiver subscribe() const;
  std::size_t receiver_count() const;

 private:
  friend std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t);
  explicit BroadcastSender(std::shared_ptr<detail::BroadcastCore> core);
  void release();
  std::shared_ptr<detail::BroadcastCore> core_;
};

class BroadcastReceiver {
 public:
  BroadcastReceiver(BroadcastReceiver&&) noexcept;
  BroadcastReceiver& operator=(BroadcastReceiver&&) noexcept;
  BroadcastReceiver(const BroadcastReceiver&) = delete;
  BroadcastReceiver& operator=(const BroadcastReceiver&) = delete;
  ~BroadcastReceiver();

  /// The next message, Lagged, Closed, or Empty when nothing is there yet.
  BroadcastItem try_recv();
  /// Waits for the next message, Lagged or Closed. Wakes on a send; cancelling the wait (for
  /// example by the losing side of an awaitable `||`) loses no message.
  boost::asio::awaitable<BroadcastItem> recv();
  /// Blocks the calling thread until the next message, Lagged or Closed.
  BroadcastItem recv_blocking();

 private:
  friend class BroadcastSender;
  friend std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t);
  BroadcastReceiver(std::shared_ptr<detail::BroadcastCore> core, std::uint64_t next);
  void release();
  std::shared_ptr<detail::BroadcastCore> core_;
  std::shared_ptr<detail::BroadcastSlot> slot_;
};

/// A channel keeping `capacity` messages per receiver, with its sender and a first receiver.
std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t capacity);

}  // namespace vantorelle
