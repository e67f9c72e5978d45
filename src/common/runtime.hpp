#pragma once

// The program's asynchronous runtime: worker threads for sockets, timers and tasks, and a pool
// of threads for work that blocks (child processes, waits), so that it never stalls a worker.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "common/result.hpp"

namespace vantorelle {

/// The runtime's executor. Its worker threads, one per core, start on first use and run for the
/// rest of the process.
boost::asio::any_io_executor runtime_executor();

/// Runs `job` on a thread of the blocking pool: an idle one if there is one, else a new one, so
/// jobs never wait for each other. Idle threads end after a while. Fails only when no thread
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
