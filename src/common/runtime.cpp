#include "common/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vantorelle {
namespace {

struct Workers {
  boost::asio::io_context context;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keep_running{
      context.get_executor()};

  explicit Workers(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      std::thread([this] {
        // A handler that throws must not take a worker with it.
        for (;;) {
          try {
            context.run();
            return;
          } catch (...) {
          }
        }
      }).detach();
    }
  }
};

// How long an idle blocking thread waits for a new job before it ends.
constexpr std::chrono::seconds BLOCKING_KEEP_ALIVE{10};

class BlockingPool {
 public:
  Status submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() <= idle_) {
      available_.notify_one();
      return {};
    }
    try {
      std::thread([this] { work(); }).detach();
    } catch (const std::exception& e) {
      jobs_.pop_back();
      return make_error(e.what());
    }
    return {};
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (jobs_.empty()) {
        ++idle_;
        bool got =
            available_.wait_for(lock, BLOCKING_KEEP_ALIVE, [this] { return !jobs_.empty(); });
        --idle_;
        if (!got)
          return;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
};

// Both live for the whole process: worker and pool threads may still run while it exits.
Workers& workers() {
  static Workers* w = new Workers(std::max(1u, std::thread::hardware_concurrency()));
  return *w;
}

BlockingPool& blocking_pool() {
  static BlockingPool* pool = new BlockingPool();
  return *pool;
}

}  // namespace

boost::asio::any_io_executor runtime_executor() {
  return workers().context.get_executor();
}

Status run_blocking(std::function<void()> job) {
  return blocking_pool().submit(std::move(job));
}

namespace detail {

std::string blocking_failure_text(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string("blocking task failed: ") + e.what();
  } catch (...) {
    return "blocking task failed";
  }
}

}  // namespace detail
}  // namespace vantorelle
