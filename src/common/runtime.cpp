#include "common/runtime.hpp"

#include <sched.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <chrono>

#include "common/failure_report.hpp"

namespace vantorelle {
namespace {

// Whether the process runtime was started, so that stopping it never starts it.
std::atomic<bool> process_runtime_started{false};

// How long an idle blocking thread waits for a new job before it ends.
constexpr std::chrono::seconds BLOCKING_KEEP_ALIVE{10};

// Joins `thread` unless it is the calling one (the process may end from a handler), which is
// left to end with the process.
void join_or_leave(std::thread& thread) {
  if (!thread.joinable())
    return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
    return;
  }
  thread.join();
}

}  // namespace

// Blocking pool.

BlockingPool::~BlockingPool() {
  stop();
}

Status BlockingPool::submit(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopping_)
    return make_error("the runtime has stopped");
  join_finished(lock);
  jobs_.push_back(std::move(job));
  if (jobs_.size() <= idle_) {
    available_.notify_one();
    return {};
  }
  try {
    threads_.emplace_front();
    auto self = threads_.begin();
    *self = std::thread([this, self] { work(self); });
  } catch (const std::exception& e) {
    threads_.pop_front();
    jobs_.pop_back();
    return make_error(e.what());
  }
  return {};
}

void BlockingPool::stop() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  available_.notify_all();
  // Threads that end meanwhile move themselves to `finished_`; the lock is let go while joining.
  while (!threads_.empty() || !finished_.empty()) {
    join_finished(lock);
    if (threads_.empty())
      break;
    std::thread running = std::move(threads_.front());
    threads_.pop_front();
    lock.unlock();
    join_or_leave(running);
    lock.lock();
  }
}

void BlockingPool::join_finished(std::unique_lock<std::mutex>& lock) {
  if (finished_.empty())
    return;
  std::vector<std::thread> done = std::move(finished_);
  finished_.clear();
  lock.unlock();
  for (std::thread& t : done)
    join_or_leave(t);
  lock.lock();
}

void BlockingPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) {
      if (stopping_)
        break;
      ++idle_;
      bool got = available_.wait_for(lock, BLOCKING_KEEP_ALIVE,
                                     [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      if (!got)
        break;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
  }
  // `stop` may have taken this thread's entry already and be joining it.
  if (!stopping_) {
    finished_.push_back(std::move(*self));
    threads_.erase(self);
  }
}

// Runtime.

struct Runtime::Loop {
  // Shutting down every loop before any is destroyed: an operation queued on one loop may hold
  // a socket of another (an accept onto the next loop).
  struct Context : boost::asio::io_context {
    Context() : io_context(1) {}
    using io_context::shutdown;
  };

  Context context;
  boost::asio::executor_work_guard<LoopExecutor> keep_running{context.get_executor()};
  std::thread thread;
};

Runtime::Runtime(std::size_t loops) {
  loops = std::max<std::size_t>(1, loops) + 1;
  for (std::size_t i = 0; i < loops; ++i)
    loops_.push_back(std::make_unique<Loop>());
  for (auto& loop : loops_) {
    loop->thread = std::thread([&context = loop->context] {
      // A handler that throws must not take its loop with it, nor pass without a trace.
      for (;;) {
        try {
          context.run();
          return;
        } catch (...) {
          report_exception("イベントループ", std::current_exception());
        }
      }
    });
  }
}

Runtime::~Runtime() {
  stop();
}

std::size_t Runtime::loop_count() const {
  return loops_.size() - 1;
}

Runtime::LoopExecutor Runtime::next_executor() {
  return executor(next_.fetch_add(1, std::memory_order_relaxed) % loop_count());
}

Runtime::LoopExecutor Runtime::listen_executor() const {
  return loops_.back()->context.get_executor();
}

Runtime::LoopExecutor Runtime::executor(std::size_t loop) const {
  return loops_[loop]->context.get_executor();
}

void Runtime::stop() {
  std::lock_guard lock(stop_mutex_);
  if (stopped_)
    return;
  stopped_ = true;
  pool_.stop();
  for (auto& loop : loops_) {
    loop->keep_running.reset();
    loop->context.stop();
  }
  for (auto& loop : loops_)
    join_or_leave(loop->thread);
  for (auto& loop : loops_)
    loop->context.shutdown();
}

std::size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

Runtime& process_runtime() {
  static Runtime runtime(usable_cpus());
  static const bool noted = (process_runtime_started.store(true), true);
  (void)noted;
  return runtime;
}

boost::asio::any_io_executor runtime_executor() {
  return process_runtime().next_executor();
}

void stop_runtime() {
  if (process_runtime_started.load())
    process_runtime().stop();
}

Status run_blocking(std::function<void()> job) {
  return process_runtime().blocking_pool().submit(std::move(job));
}

namespace detail {

std::string blocking_failure_text(std::exception_ptr failure) {
  const std::optional<std::string> what = exception_text(failure);
  return what ? "blocking task failed: " + *what : "blocking task failed";
}

}  // namespace detail
}  // namespace vantorelle
