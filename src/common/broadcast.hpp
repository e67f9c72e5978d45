#pragma once

// A broadcast channel of texts: one sender usable from any thread, any number of receivers,
// a fixed number of messages kept for each receiver. A send never blocks; a receiver that fell
// behind learns how many messages it missed and goes on with the oldest one still kept.

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/system/error_code.hpp>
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

// A waiting `async_wait`, completed once, on its own executor.
class BroadcastWait {
 public:
  virtual ~BroadcastWait() = default;
  virtual void complete(boost::system::error_code ec) = 0;
};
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
/// As `BroadcastItem`, the text shared with every other receiver instead of copied.
using SharedBroadcastItem = std::variant<std::shared_ptr<const std::string>, Lagged, Closed, Empty>;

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
  /// A wait still pending ends with `operation_aborted`.
  ~BroadcastReceiver();

  /// The next message, Lagged, Closed, or Empty when nothing is there yet.
  BroadcastItem try_recv();
  /// As `try_recv`, without copying the text.
  SharedBroadcastItem try_recv_shared();
  /// Whether `try_recv` would answer something other than Empty; takes no lock, so it is cheap
  /// enough to ask before every step of a busy receiver.
  bool has_news() const;
  /// Waits for the next message, Lagged or Closed. Wakes on a send; cancelling the wait (for
  /// example by the losing side of an awaitable `||`) loses no message.
  boost::asio::awaitable<BroadcastItem> recv();
  /// Blocks the calling thread until the next message, Lagged or Closed.
  BroadcastItem recv_blocking();

  /// Completes, with no error, as soon as `try_recv` has something other than Empty: at once,
  /// or after the next send or the last sender's end. The handler runs on its associated
  /// executor, else on `executor`. One wait at a time; it takes nothing from the channel, and
  /// per-operation cancellation or `cancel_wait` ends it with `operation_aborted`.
  template <class Executor, class Token>
  auto async_wait(const Executor& executor, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code)>(
        [this](auto handler, const Executor& fallback) {
          auto cancel = boost::asio::get_associated_cancellation_slot(handler);
          auto home = boost::asio::prefer(boost::asio::get_associated_executor(handler, fallback),
                                          boost::asio::execution::outstanding_work.tracked);
          using Wait = PostedWait<decltype(handler), decltype(home), decltype(cancel)>;
          const std::uint64_t id =
              start_wait(std::make_unique<Wait>(std::move(handler), std::move(home), cancel));
          if (id != 0 && cancel.is_connected())
            cancel.assign([core = core_, slot = slot_, id](auto) { abort_wait(core, slot, id); });
        },
        token, executor);
  }
  /// Ends a pending `async_wait` with `operation_aborted`; nothing when none is pending.
  void cancel_wait();

 private:
  template <class Handler, class Executor, class Slot>
  class PostedWait final : public detail::BroadcastWait {
   public:
    PostedWait(Handler handler, Executor executor, Slot cancel)
        : handler_(std::move(handler)), executor_(std::move(executor)), cancel_(cancel) {}
    void complete(boost::system::error_code ec) override {
      boost::asio::post(executor_, [handler = std::move(handler_), cancel = cancel_, ec]() mutable {
        // On the handler's own executor, where cancellation is emitted too.
        if (cancel.is_connected())
          cancel.clear();
        std::move(handler)(ec);
      });
    }

   private:
    Handler handler_;
    Executor executor_;
    Slot cancel_;
  };

  friend class BroadcastSender;
  friend std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t);
  BroadcastReceiver(std::shared_ptr<detail::BroadcastCore> core, std::uint64_t next);
  void release();
  // Completes `wait` at once when something is ready, else keeps it; answers its id, 0 when
  // it was completed at once.
  std::uint64_t start_wait(std::unique_ptr<detail::BroadcastWait> wait);
  static void abort_wait(const std::shared_ptr<detail::BroadcastCore>& core,
                         const std::shared_ptr<detail::BroadcastSlot>& slot, std::uint64_t id);
  std::shared_ptr<detail::BroadcastCore> core_;
  std::shared_ptr<detail::BroadcastSlot> slot_;
};

/// A channel keeping `capacity` messages per receiver, with its sender and a first receiver.
std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t capacity);

}  // namespace vantorelle
