#pragma once

// The program's asynchronous runtime: one event loop per core, each run by a thread of its own,
// for sockets, timers and tasks, and a pool of threads for work that blocks (child processes,
// waits), so that it never stalls a loop.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vantorelle {

/// Threads for jobs that block: an idle one if there is one, else a new one, so jobs never wait
/// for each other. Idle threads end after a while.
class BlockingPool {
 public:
  BlockingPool() = default;
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  ~BlockingPool();

  /// Runs `job` on a thread of the pool. Fails when no thread could be started or the pool was
  /// stopped.
  Status submit(std::function<void()> job);
  /// Refuses new jobs, lets the running ones end and joins every thread.
  void stop();

 private:
  void work(std::list<std::thread>::iterator self);
  void join_finished(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
  bool stopping_ = false;
  std::list<std::thread> threads_;
  std::vector<std::thread> finished_;  // ended by their idle time, still to be joined
};

/// Event loops, each an io_context run by one thread, and a blocking pool. Work given to one
/// loop stays on its thread, so what a connection does needs no strand. Besides the loops that
/// take work in turn there is one for listening sockets only: what the loops keep of every
/// socket they ever served is made there, all in one place, and not strewn among the
/// connections' own memory, which can then go back to the system when they end.
class Runtime {
 public:
  using LoopExecutor = boost::asio::io_context::executor_type;

  /// `loops` event loops (at least one) and the listening loop, started at once.
  explicit Runtime(std::size_t loops);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  /// Stops, as `stop` does.
  ~Runtime();

  /// The loops that take work in turn.
  std::size_t loop_count() const;
  /// The loops' executors in turn, so connections and tasks spread over the cores.
  LoopExecutor next_executor();
  LoopExecutor executor(std::size_t loop) const;
  /// The loop for listening sockets; it takes no other work.
  LoopExecutor listen_executor() const;
  BlockingPool& blocking_pool() { return pool_; }

  /// Joins the blocking pool (its answers still reach the loops), then stops every loop and
  /// joins its thread; handlers still queued are destroyed with their loops. Idempotent.
  void stop();

 private:
  struct Loop;
  std::vector<std::unique_ptr<Loop>> loops_;  // the listening loop last
  std::atomic<std::size_t> next_{0};
  BlockingPool pool_;
  std::mutex stop_mutex_;
  bool stopped_ = false;
};

/// How many event loops the process runtime runs: one per CPU this process may use.
std::size_t usable_cpus();

/// The process's runtime, started on first use with one loop per usable CPU. The program quits
/// with `_exit`, which runs no destructors: the loops end with the process, never stopped. A
/// process that exits normally (a failed start, the tests, the benchmarks) stops it in its
/// static destructor, or sooner with `stop_runtime`.
Runtime& process_runtime();

/// The executor of the process runtime's next loop.
boost::asio::any_io_executor runtime_executor();

/// Stops the process runtime and joins its threads (tests call it before they end). Nothing
/// may use the runtime afterwards.
void stop_runtime();

/// Runs `job` on a thread of the process runtime's blocking pool. Fails only when no thread
/// could be started.
Status run_blocking(std::function<void()> job);

namespace detail {

template <class R>
using BlockingResult = std::conditional_t<std::is_void_v<R>, Status, Result<R>>;

std::string blocking_failure_text(std::exception_ptr failure);

template <class R, class F>
BlockingResult<R> invoke_catching(F& f) {
  try {
    if constexpr (std::is_void_v<R>) {
      f();
      return {};
    } else {
      return BlockingResult<R>(f());
    }
  } catch (...) {
    return make_error(blocking_failure_text(std::current_exception()));
  }
}

// Runs the job on the pool and posts its answer to the handler's executor.
template <class R, class F, class Handler>
void start_blocking(Handler handler, F job) {
  using Answer = BlockingResult<R>;
  // Tracked work keeps the awaiting executor's context running until the answer is posted.
  auto home = boost::asio::prefer(boost::asio::get_associated_executor(handler, runtime_executor()),
                                  boost::asio::execution::outstanding_work.tracked);
  struct Task {
    F job;
    Handler handler;
    decltype(home) executor;
  };
  auto task = std::make_shared<Task>(Task{std::move(job), std::move(handler), home});
  auto answer = [](std::shared_ptr<Task> t, Answer result) {
    auto executor = t->executor;
    boost::asio::post(executor, [t = std::move(t), result = std::move(result)]() mutable {
      std::move(t->handler)(std::move(result));
    });
  };
  Status started = run_blocking([task, answer] { answer(task, invoke_catching<R>(task->job)); });
  if (!started)
    answer(task, make_error("blocking task could not start: " + started.error()));
}

}  // namespace detail

/// Runs `f` on the blocking pool and resumes the awaiting coroutine on its own executor with
/// what `f` returned. When `f` throws (or cannot be started) the answer is an error text that
/// describes that failure; a `Status` from `f` comes back as `Result<Status>`.
/// Pass a named job (`auto job = [...] {...}; co_await spawn_blocking(std::move(job));`): g++ 12
/// corrupts a capturing closure that is a temporary inside a co_await expression.
template <class F, class R = std::invoke_result_t<F&>>
boost::asio::awaitable<detail::BlockingResult<R>> spawn_blocking(F f) {
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(detail::BlockingResult<R>)>(
      [](auto handler, F job) { detail::start_blocking<R>(std::move(handler), std::move(job)); },
      boost::asio::use_awaitable, std::move(f));
}

}  // namespace vantorelle
