#include "common/broadcast.hpp"

#include <atomic>
#include <boost/asio/error.hpp>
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

struct BroadcastCore {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t capacity = 0;
  std::deque<SharedMessage> kept;  // the newest `capacity` messages
  std::uint64_t next_seq = 0;      // sequence number of the next send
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

std::pair<UntypedSender, UntypedReceiver> make_untyped_broadcast(std::size_t capacity) {
  auto core = std::make_shared<BroadcastCore>();
  core->capacity = capacity == 0 ? 1 : capacity;
  core->senders = 1;
  UntypedSender sender(core);
  UntypedReceiver receiver(core, 0);
  return {std::move(sender), std::move(receiver)};
}

// Sender.

UntypedSender::UntypedSender(std::shared_ptr<BroadcastCore> core) : core_(std::move(core)) {}

UntypedSender::UntypedSender(const UntypedSender& other) : core_(other.core_) {
  if (core_) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
}

UntypedSender& UntypedSender::operator=(const UntypedSender& other) {
  if (this != &other) {
    UntypedSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

UntypedSender::UntypedSender(UntypedSender&& other) noexcept : core_(std::move(other.core_)) {}

UntypedSender& UntypedSender::operator=(UntypedSender&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
  }
  return *this;
}

UntypedSender::~UntypedSender() {
  release();
}

void UntypedSender::release() {
  if (!core_)
    return;
  // Moved out first: the core may go with this last reference, after the lock is released.
  auto core = std::move(core_);
  Waits waits;
  {
    std::lock_guard lock(core->mutex);
    if (--core->senders == 0) {
      core->ended.store(true, std::memory_order_release);
      waits = core->take_waits();
    }
  }
  complete_all(waits);
}

Status UntypedSender::send(SharedMessage message) const {
  Waits waits;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->slots.empty())
      return make_error("no receivers");
    core_->kept.push_back(std::move(message));
    if (core_->kept.size() > core_->capacity)
      core_->kept.pop_front();
    ++core_->next_seq;
    core_->published.store(core_->next_seq, std::memory_order_release);
    waits = core_->take_waits();
  }
  complete_all(waits);
  return {};
}

UntypedReceiver UntypedSender::subscribe() const {
  std::uint64_t next;
  {
    std::lock_guard lock(core_->mutex);
    next = core_->next_seq;
  }
  return UntypedReceiver(core_, next);
}

std::size_t UntypedSender::receiver_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->slots.size();
}

// Receiver.

UntypedReceiver::UntypedReceiver(std::shared_ptr<BroadcastCore> core, std::uint64_t next)
    : core_(std::move(core)), slot_(std::make_shared<BroadcastSlot>()) {
  std::lock_guard lock(core_->mutex);
  // A receiver made under the lock that also guards sends starts exactly at the next send.
  slot_->next = std::max(next, core_->next_seq);
  core_->slots.insert(slot_.get());
}

UntypedReceiver::UntypedReceiver(UntypedReceiver&& other) noexcept
    : core_(std::move(other.core_)), slot_(std::move(other.slot_)) {}

UntypedReceiver& UntypedReceiver::operator=(UntypedReceiver&& other) noexcept {
  if (this != &other) {
    release();
    core_ = std::move(other.core_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

UntypedReceiver::~UntypedReceiver() {
  release();
}

void UntypedReceiver::release() {
  if (!core_)
    return;
  std::unique_ptr<BroadcastWait> wait;
  {
    std::lock_guard lock(core_->mutex);
    core_->slots.erase(slot_.get());
    wait = std::move(slot_->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
  core_.reset();
  slot_.reset();
}

UntypedItem UntypedReceiver::try_recv() {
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
  return core_->kept[next++ - oldest];
}

bool UntypedReceiver::has_news() const {
  // `next` is changed only by this receiver's own calls.
  return slot_->next != core_->published.load(std::memory_order_acquire) ||
         core_->ended.load(std::memory_order_acquire);
}

std::uint64_t UntypedReceiver::start_wait(std::unique_ptr<BroadcastWait> wait) {
  std::unique_ptr<BroadcastWait> replaced;
  std::uint64_t id = 0;
  {
    std::lock_guard lock(core_->mutex);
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

void UntypedReceiver::abort_wait(const std::shared_ptr<BroadcastCore>& core,
                                 const std::shared_ptr<BroadcastSlot>& slot, std::uint64_t id) {
  std::unique_ptr<BroadcastWait> wait;
  {
    std::lock_guard lock(core->mutex);
    if (slot->wait && slot->wait_id == id)
      wait = std::move(slot->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
}

void UntypedReceiver::cancel_wait() {
  if (!core_)
    return;
  std::unique_ptr<BroadcastWait> wait;
  {
    std::lock_guard lock(core_->mutex);
    wait = std::move(slot_->wait);
  }
  if (wait)
    wait->complete(boost::asio::error::operation_aborted);
}

void UntypedReceiver::wait_blocking() {
  std::unique_lock lock(core_->mutex);
  core_->changed.wait(lock, [&] { return core_->ready(*slot_); });
}

}  // namespace detail
}  // namespace vantorelle
