/*
 * Carries texts from senders to receivers through one shared core: a bounded queue under a mutex,
 * in which each message has a running sequence number. A receiver owns just a slot with the number
 * it reads next, so reading advances that number and leaves the queue alone. A receiver that finds
 * nothing either blocks on the condition variable or leaves a wait object in its slot, and a send
 * or the end of the last sender wakes both kinds. Wait objects are taken out under the lock and
 * completed after it is released.
 */
#include "common/broadcast.hpp"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace vantorelle {
namespace detail {

// Held by shared pointer from the receiver and from the cancellation handler of its wait, so a
// late cancellation still finds a live slot after the receiver is gone.
struct BroadcastSlot {
  std::uint64_t next = 0;               // sequence number of the next message this receiver reads
  std::unique_ptr<BroadcastWait> wait;  // the pending async_wait, if any
  std::uint64_t wait_id = 0;            // of `wait`, so a late cancellation finds only its own
};

using Waits = std::vector<std::unique_ptr<BroadcastWait>>;

// `kept` covers the sequence numbers from oldest_seq() up to, but not including, `next_seq`: with
// `next_seq` 10 and 4 messages kept, these are 6 to 9.
struct BroadcastCore {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t capacity = 0;
  std::deque<std::shared_ptr<const std::string>> kept;  // the newest `capacity` messages
  std::uint64_t next_seq = 0;                           // sequence number of the next send
  // Starts at 1 because start_wait answers 0 for a wait that was not kept.
  std::uint64_t next_wait_id = 1;
  std::size_t senders = 0;
  // `next_seq` and whether no sender is left, for readers without the lock.
  std::atomic<std::uint64_t> published{0};
  std::atomic<bool> ended{false};
  // Plain pointers: a receiver must erase its slot here before it lets go of it.
  std::unordered_set<BroadcastSlot*> slots;

  std::uint64_t oldest_seq() const { return next_seq - kept.size(); }

  // Must agree with try_recv_shared: true exactly when that would answer something other than
  // Empty.
  bool ready(const BroadcastSlot& s) const {
    return s.next != next_seq || s.next < oldest_seq() || senders == 0;
  }

  // Takes every pending wait; the caller completes them after letting go of the lock, so the
  // waiters' executors are never entered under it.
  Waits take_waits() {
    Waits waits;
    for (BroadcastSlot* s : slots) {
      if (s->wait)
        waits.push_back(std::move(s->wait));
    }
    // Blocked readers share this one condition variable, so all are woken and each checks ready()
    // for its own slot.
    changed.notify_all();
    return waits;
  }
};

void complete_all(Waits& waits) {
  for (auto& w : waits)
    w->complete({});
}

}  // namespace detail

std::pair<BroadcastSender, BroadcastReceiver> make_broadcast(std::size_t capacity) {
  auto core = std::make_shared<detail::BroadcastCore>();
  // With a capacity of 0, send would drop each message right after queuing it.
  core->capacity = capacity == 0 ? 1 : capacity;
  // Set by hand because the constructor from a core does not count itself; copying raises the
  // count and moving hands it on.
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
    // The copy is counted before the old core is released. Assigning between two senders of one
    // channel thus goes from 2 to 3 and back, and cannot touch 0 and close it.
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
  detail::Waits waits;
  {
    std::lock_guard lock(core->mutex);
    // The last sender closes the channel and wakes all who wait. Messages still kept stay readable
    // before Closed is answered.
    if (--core->senders == 0) {
      core->ended.store(true, std::memory_order_release);
      waits = core->take_waits();
    }
  }
  detail::complete_all(waits);
}

Status BroadcastSender::send(std::string message) const {
  detail::Waits waits;
  {
    std::lock_guard lock(core_->mutex);
    // Tested before the push, so a message without receivers is neither kept nor numbered.
    if (core_->slots.empty())
      return make_error("no receivers");
    core_->kept.push_back(std::make_shared<const std::string>(std::move(message)));
    if (core_->kept.size() > core_->capacity)
      core_->kept.pop_front();
    ++core_->next_seq;
    core_->published.store(core_->next_seq, std::memory_order_release);
    waits = core_->take_waits();
  }
  detail::complete_all(waits);
  return {};
}

BroadcastReceiver BroadcastSender::subscribe() const {
  std::uint64_t next;
  {
    std::lock_guard lock(core_->mutex);
    // Only a lower bound: the constructor takes the lock again and uses the larger number, so a
    // send in between is not delivered to the new receiver.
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
  std::unique_ptr<detail::BroadcastWait> wait;
  {
    std::lock_guard lock(core_->mutex);
    // Once the slot is erased under the lock, no send can reach it or its wait any more.
    core_->slots.erase(slot_.get());
    wait = std::move(slot_->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
  core_.reset();
  slot_.reset();
}

SharedBroadcastItem BroadcastReceiver::try_recv_shared() {
  std::lock_guard lock(core_->mutex);
  auto& next = slot_->next;
  const std::uint64_t oldest = core_->oldest_seq();
  // With 6 the oldest kept and `next` at 3, this answers Lagged with 3 missed, and the following
  // call returns message 6.
  if (next < oldest) {
    const std::uint64_t missed = oldest - next;
    next = oldest;
    return Lagged{missed};
  }
  // Closed is answered only after the kept messages are used up, so the last ones are not lost
  // when the senders go.
  if (next == core_->next_seq) {
    if (core_->senders == 0)
      return Closed{};
    return Empty{};
  }
  // The distance from the oldest is the index in the queue: `next` 7 with oldest 6 reads kept[1]
  // and leaves `next` at 8.
  return core_->kept[next++ - oldest];
}

bool BroadcastReceiver::has_news() const {
  // `next` is changed only by this receiver's own calls.
  return slot_->next != core_->published.load(std::memory_order_acquire) ||
         core_->ended.load(std::memory_order_acquire);
}

BroadcastItem BroadcastReceiver::try_recv() {
  SharedBroadcastItem item = try_recv_shared();
  // Copied outside the lock: a board may be large and many receivers read it.
  if (auto* text = std::get_if<std::shared_ptr<const std::string>>(&item))
    return std::string(**text);
  if (auto* lagged = std::get_if<Lagged>(&item))
    return *lagged;
  if (std::holds_alternative<Closed>(item))
    return Closed{};
  return Empty{};
}

std::uint64_t BroadcastReceiver::start_wait(std::unique_ptr<detail::BroadcastWait> wait) {
  std::unique_ptr<detail::BroadcastWait> replaced;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(core_->mutex);
    // Checked under the lock that send also takes, so no message can slip in between the check and
    // the storing of the wait. If something is ready, `wait` stays set and is completed below;
    // otherwise it moves into the slot, and a wait already there is aborted.
    if (!core_->ready(*slot_)) {
      replaced = std::move(slot_->wait);
      slot_->wait = std::move(wait);
      id = slot_->wait_id = core_->next_wait_id++;
    }
  }
  if (replaced)
    replaced->complete(boost::asio::error::operation_aborted);
  if (wait)
    wait->complete({});
  return id;
}

void BroadcastReceiver::abort_wait(const std::shared_ptr<detail::BroadcastCore>& core,
                                   const std::shared_ptr<detail::BroadcastSlot>& slot,
                                   std::uint64_t id) {
  std::unique_ptr<detail::BroadcastWait> wait;
  {
    std::lock_guard lock(core->mutex);
    // If wait 5 is over and wait 6 is now stored, a late cancellation of 5 matches nothing and
    // leaves 6 alone.
    if (slot->wait && slot->wait_id == id)
      wait = std::move(slot->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
}

void BroadcastReceiver::cancel_wait() {
  if (!core_)
    return;
  std::unique_ptr<detail::BroadcastWait> wait;
  {
    std::lock_guard lock(core_->mutex);
    // No id is needed, as this ends whichever wait is pending. Once moved out, it cannot be
    // completed a second time by a send.
    wait = std::move(slot_->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
}

boost::asio::awaitable<BroadcastItem> BroadcastReceiver::recv() {
  auto executor = co_await boost::asio::this_coro::executor;
  // A finished wait only says that something is there; the message is taken by the next try_recv,
  // and Empty leads back to waiting.
  for (;;) {
    BroadcastItem item = try_recv();
    if (!std::holds_alternative<Empty>(item))
      co_return item;
    auto [ec] = co_await async_wait(executor, boost::asio::as_tuple(boost::asio::use_awaitable));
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
    // try_recv has let go of the lock by now, so the condition is tested again before sleeping; a
    // send in between ends the wait at once.
    core_->changed.wait(lock, [&] { return core_->ready(*slot_); });
  }
}

}  // namespace vantorelle
