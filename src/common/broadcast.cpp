#include "common/broadcast.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>

namespace vantorelle {
namespace detail {

using Doorbell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

struct BroadcastSlot {
  std::uint64_t next = 0;  // sequence number of the next message this receiver reads
  // Rung after every send and at close; holds at most one ring, so a ring is never lost and
  // the sender never waits.
  Doorbell doorbell{boost::asio::any_io_executor(boost::asio::system_executor()), 1};
};

struct BroadcastCore {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t capacity = 0;
  std::deque<std::shared_ptr<const std::string>> kept;  // the newest `capacity` messages
  std::uint64_t next_seq = 0;                           // sequence number of the next send
  std::size_t senders = 0;
  std::unordered_set<BroadcastSlot*> slots;

  std::uint64_t oldest_seq() const { return next_seq - kept.size(); }

  void ring_all() {
    for (BroadcastSlot* s : slots)
      s->doorbell.try_send(boost::system::error_code{});
    changed.notify_all();
  }
};

}  // namespace detail

std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t capacity) {
  auto core = std::make_shared<detail::BroadcastCore>();
  core->capacity = capacity == 0 ? 1 : capacity;
  core->senders = 1;
  BroadcastSender sender(core);
  BroadcastReceiver receiver(core, 0);
  return {std::move(sender), std::move(receiver)};
}

// Sender.

BroadcastSender::BroadcastSender(std::shared_ptr<detail::BroadcastCore> core)
    : core_(std::move(core)) {}

BroadcastSender::BroadcastSender(const BroadcastSender& other) : core_(other.core_) {
  if (core_) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
}

BroadcastSender& BroadcastSender::operator=(const BroadcastSender& other) {
  if (this != &other) {
    BroadcastSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

BroadcastSender::BroadcastSender(BroadcastSender&& other) noexcept
    : core_(std::move(other.core_)) {}

BroadcastSender& BroadcastSender::operator=(BroadcastSender&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
  }
  return *this;
}

BroadcastSender::~BroadcastSender() {
  release();
}

void BroadcastSender::release() {
  if (!core_)
    return;
  // Moved out first: the core may go with this last reference, after the lock is released.
  auto core = std::move(core_);
  std::lock_guard lock(core->mutex);
  if (--core->senders == 0)
    core->ring_all();
}

Status BroadcastSender::send(std::string message) const {
  std::lock_guard lock(core_->mutex);
  if (core_->slots.empty())
    return make_error("no receivers");
  core_->kept.push_back(std::make_shared<const std::string>(std::move(message)));
  if (core_->kept.size() > core_->capacity)
    core_->kept.pop_front();
  ++core_->next_seq;
  core_->ring_all();
  return {};
}

BroadcastReceiver BroadcastSender::subscribe() const {
  std::uint64_t next;
  {
    std::lock_guard lock(core_->mutex);
    next = core_->next_seq;
  }
  return BroadcastReceiver(core_, next);
}

std::size_t BroadcastSender::receiver_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->slots.size();
}

// Receiver.

BroadcastReceiver::BroadcastReceiver(std::shared_ptr<detail::BroadcastCore> core,
                                     std::uint64_t next)
    : core_(std::move(core)), slot_(std::make_shared<detail::BroadcastSlot>()) {
  std::lock_guard lock(core_->mutex);
  // A receiver made under the lock that also guards sends starts exactly at the next send.
  slot_->next = std::max(next, core_->next_seq);
  core_->slots.insert(slot_.get());
}

BroadcastReceiver::BroadcastReceiver(BroadcastReceiver&& other) noexcept
    : core_(std::move(other.core_)), slot_(std::move(other.slot_)) {}

BroadcastReceiver& BroadcastReceiver::operator=(BroadcastReceiver&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

BroadcastReceiver::~BroadcastReceiver() {
  release();
}

void BroadcastReceiver::release() {
  if (!core_)
    return;
  {
    std::lock_guard lock(core_->mutex);
    core_->slots.erase(slot_.get());
  }
  core_.reset();
  slot_.reset();
}

BroadcastItem BroadcastReceiver::try_recv() {
  std::shared_ptr<const std::string> message;
  {
    std::lock_guard lock(core_->mutex);
    auto& next = slot_->next;
    const std::uint64_t oldest = core_->oldest_seq();
    if (next < oldest) {
      const std::uint64_t missed = oldest - next;
      next = oldest;
      return Lagged{missed};
    }
    if (next == core_->next_seq) {
      if (core_->senders == 0)
        return Closed{};
      return Empty{};
    }
    message = core_->kept[next - oldest];
    ++next;
  }
  // Copied outside the lock: a board may be large and many receivers read it.
  return std::string(*message);
}

boost::asio::awaitable<BroadcastItem> BroadcastReceiver::recv() {
  for (;;) {
    BroadcastItem item = try_recv();
    if (!std::holds_alternative<Empty>(item))
      co_return item;
    boost::system::error_code ec;
    co_await slot_->doorbell.async_receive(
        boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    if (ec == boost::asio::error::operation_aborted) {
      // Cancelled by the caller: nothing was taken from the channel.
      throw boost::system::system_error(ec);
    }
  }
}

BroadcastItem BroadcastReceiver::recv_blocking() {
  for (;;) {
    BroadcastItem item = try_recv();
    if (!std::holds_alternative<Empty>(item))
      return item;
    std::unique_lock lock(core_->mutex);
    core_->changed.wait(lock, [&] {
      return slot_->next != core_->next_seq || core_->oldest_seq() > slot_->next ||
             core_->senders == 0;
    });
  }
}

}  // namespace vantorelle
