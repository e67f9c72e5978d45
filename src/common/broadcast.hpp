#pragma once

// A broadcast channel: one sender usable from any thread, any number of receivers, a fixed
// number of messages kept for each receiver. A send never blocks; a receiver that fell behind
// learns how many messages it missed and goes on with the oldest one still kept. Every receiver
// shares the one copy of each message.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/result.hpp"

namespace vantorelle {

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

template <class T>
using BroadcastItem = std::variant<T, Lagged, Closed, Empty>;
/// As `BroadcastItem`, the message shared with every other receiver instead of copied.
template <class T>
using SharedBroadcastItem = std::variant<std::shared_ptr<const T>, Lagged, Closed, Empty>;

namespace detail {
struct BroadcastCore;
struct BroadcastSlot;

// A waiting `async_wait`, completed once, on its own executor.
class BroadcastWait {
 public:
  virtual ~BroadcastWait() = default;
  virtual void complete(boost::system::error_code ec) = 0;
};

using SharedMessage = std::shared_ptr<const void>;
using UntypedItem = std::variant<SharedMessage, Lagged, Closed, Empty>;

class UntypedReceiver;

// The channel itself, for messages of any type; the typed ends below wrap it.
class UntypedSender {
 public:
  explicit UntypedSender(std::shared_ptr<BroadcastCore> core);
  UntypedSender(const UntypedSender&);
  UntypedSender& operator=(const UntypedSender&);
  UntypedSender(UntypedSender&&) noexcept;
  UntypedSender& operator=(UntypedSender&&) noexcept;
  ~UntypedSender();

  Status send(SharedMessage message) const;
  // The receiver that gets the messages sent from now on.
  UntypedReceiver subscribe() const;
  std::size_t receiver_count() const;

 private:
  void release();
  std::shared_ptr<BroadcastCore> core_;
};

class UntypedReceiver {
 public:
  // Receives the messages sent from `next` on (at the earliest, the next send).
  UntypedReceiver(std::shared_ptr<BroadcastCore> core, std::uint64_t next);
  UntypedReceiver(UntypedReceiver&&) noexcept;
  UntypedReceiver& operator=(UntypedReceiver&&) noexcept;
  UntypedReceiver(const UntypedReceiver&) = delete;
  UntypedReceiver& operator=(const UntypedReceiver&) = delete;
  ~UntypedReceiver();

  UntypedItem try_recv();
  bool has_news() const;
  // Blocks until `try_recv` would answer something other than Empty.
  void wait_blocking();
  void cancel_wait();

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

 private:
  template <class Handler, class Executor, class Slot>
  class PostedWait final : public BroadcastWait {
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

  void release();
  // Completes `wait` at once when something is ready, else keeps it; answers its id, 0 when
  // it was completed at once.
  std::uint64_t start_wait(std::unique_ptr<BroadcastWait> wait);
  static void abort_wait(const std::shared_ptr<BroadcastCore>& core,
                         const std::shared_ptr<BroadcastSlot>& slot, std::uint64_t id);
  std::shared_ptr<BroadcastCore> core_;
  std::shared_ptr<BroadcastSlot> slot_;
};

// A channel keeping `capacity` messages per receiver, with its sender and a first receiver.
std::pair<UntypedSender, UntypedReceiver> make_untyped_broadcast(std::size_t capacity);

}  // namespace detail

template <class T>
class BroadcastReceiver;

template <class T>
class BroadcastSender {
 public:
  /// Sends to every receiver; fails only when there is none.
  Status send(T message) const { return core_.send(std::make_shared<const T>(std::move(message))); }
  /// A new receiver that gets the messages sent from now on.
  BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(core_.subscribe()); }
  std::size_t receiver_count() const { return core_.receiver_count(); }

 private:
  template <class U>
  friend std::pair<BroadcastSender<U>, BroadcastReceiver<U>> make_broadcast(std::size_t);
  explicit BroadcastSender(detail::UntypedSender core) : core_(std::move(core)) {}
  detail::UntypedSender core_;
};

template <class T>
class BroadcastReceiver {
 public:
  /// A wait still pending ends with `operation_aborted` when the receiver goes.
  explicit BroadcastReceiver(detail::UntypedReceiver core) : core_(std::move(core)) {}

  /// The next message, Lagged, Closed, or Empty when nothing is there yet.
  BroadcastItem<T> try_recv() {
    // Copied outside the lock: a board may be large and many receivers read it.
    return std::visit(
        [](auto&& got) -> BroadcastItem<T> {
          if constexpr (std::is_same_v<std::decay_t<decltype(got)>, std::shared_ptr<const T>>)
            return T(*got);
          else
            return got;
        },
        try_recv_shared());
  }
  /// As `try_recv`, without copying the message.
  SharedBroadcastItem<T> try_recv_shared() {
    return std::visit(
        [](auto&& got) -> SharedBroadcastItem<T> {
          if constexpr (std::is_same_v<std::decay_t<decltype(got)>, detail::SharedMessage>)
            return std::static_pointer_cast<const T>(std::move(got));
          else
            return got;
        },
        core_.try_recv());
  }
  /// Whether `try_recv` would answer something other than Empty; takes no lock, so it is cheap
  /// enough to ask before every step of a busy receiver.
  bool has_news() const { return core_.has_news(); }

  /// Waits for the next message, Lagged or Closed. Wakes on a send; cancelling the wait (for
  /// example by the losing side of an awaitable `||`) loses no message.
  boost::asio::awaitable<BroadcastItem<T>> recv() {
    auto executor = co_await boost::asio::this_coro::executor;
    for (;;) {
      BroadcastItem<T> item = try_recv();
      if (!std::holds_alternative<Empty>(item))
        co_return item;
      auto [ec] = co_await async_wait(executor, boost::asio::as_tuple(boost::asio::use_awaitable));
      if (ec == boost::asio::error::operation_aborted) {
        // Cancelled by the caller: nothing was taken from the channel.
        throw boost::system::system_error(ec);
      }
    }
  }
  /// Blocks the calling thread until the next message, Lagged or Closed.
  BroadcastItem<T> recv_blocking() {
    for (;;) {
      BroadcastItem<T> item = try_recv();
      if (!std::holds_alternative<Empty>(item))
        return item;
      core_.wait_blocking();
    }
  }

  /// Completes, with no error, as soon as `try_recv` has something other than Empty: at once,
  /// or after the next send or the last sender's end. The handler runs on its associated
  /// executor, else on `executor`. One wait at a time; it takes nothing from the channel, and
  /// per-operation cancellation or `cancel_wait` ends it with `operation_aborted`.
  template <class Executor, class Token>
  auto async_wait(const Executor& executor, Token&& token) {
    return core_.async_wait(executor, std::forward<Token>(token));
  }
  /// Ends a pending `async_wait` with `operation_aborted`; nothing when none is pending.
  void cancel_wait() { core_.cancel_wait(); }

 private:
  detail::UntypedReceiver core_;
};

/// A channel of messages of type `T` keeping `capacity` of them per receiver, with its sender
/// and a first receiver.
template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> make_broadcast(std::size_t capacity) {
  auto [sender, receiver] = detail::make_untyped_broadcast(capacity);
  return {BroadcastSender<T>(std::move(sender)), BroadcastReceiver<T>(std::move(receiver))};
}

}  // namespace vantorelle
