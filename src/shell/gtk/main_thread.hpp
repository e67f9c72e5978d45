#pragma once

// The one way onto the GTK main thread.

#include <functional>
#include <future>
#include <type_traits>

namespace vantorelle::shell::gtk {

/// Remembers the calling thread as the main thread; called once before the event loop starts.
void mark_main_thread();
/// Whether the caller runs on the main thread.
bool on_main_thread();

/// Runs `fn` on the main thread in a later iteration of its loop.
void post_to_main(std::function<void()> fn);

/// Runs `fn` on the main thread and answers its result: directly when already there, else
/// waiting for the main loop.
template <class F>
auto call_on_main(F fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) {
    return fn();
  }
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto answer = task->get_future();
  post_to_main([task] { (*task)(); });
  return answer.get();
}

}  // namespace vantorelle::shell::gtk
