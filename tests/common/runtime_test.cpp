#include "common/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantorelle {
namespace {

namespace asio = boost::asio;

template <class T>
T run(asio::awaitable<T> task) {
  return asio::co_spawn(runtime_executor(), std::move(task), asio::use_future).get();
}

asio::awaitable<std::string> answers() {
  auto value = co_await spawn_blocking([] { return std::string("value"); });
  auto status = co_await spawn_blocking([]() -> Status { return make_error("tool failed"); });
  auto thrown = co_await spawn_blocking([]() -> int { throw std::runtime_error("boom"); });
  auto odd = co_await spawn_blocking([] { throw 42; });
  co_return *value + "|" + status->error() + "|" + thrown.error() + "|" + odd.error();
}

TEST(Runtime, SpawnBlockingAnswersValuesAndDescribesAbnormalEnds) {
  EXPECT_EQ(run(answers()), "value|tool failed|blocking task failed: boom|blocking task failed");
}

asio::awaitable<bool> meet(std::mutex& m, std::condition_variable& cv, int& arrived, int all) {
  auto met = co_await spawn_blocking([&] {
    std::unique_lock lock(m);
    ++arrived;
    cv.notify_all();
    // Only jobs that run at the same time can all arrive.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == all; });
  });
  co_return *met;
}

TEST(Runtime, BlockingJobsRunSideBySide) {
  constexpr int jobs = 24;  // more than the machine has cores
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  std::vector<std::future<bool>> results;
  for (int i = 0; i < jobs; ++i)
    results.push_back(
        asio::co_spawn(runtime_executor(), meet(m, cv, arrived, jobs), asio::use_future));
  for (auto& r : results)
    EXPECT_TRUE(r.get());
  // A second round, with the first round's threads now idle.
  arrived = 0;
  results.clear();
  for (int i = 0; i < jobs; ++i)
    results.push_back(
        asio::co_spawn(runtime_executor(), meet(m, cv, arrived, jobs), asio::use_future));
  for (auto& r : results)
    EXPECT_TRUE(r.get());
}

// Threads of this process, from the kernel's count.
int process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("Threads:"))
      return std::stoi(line.substr(8));
  return -1;
}

TEST(Runtime, EachLoopRunsOnOneThreadOfItsOwn) {
  Runtime runtime(3);
  std::mutex m;
  std::vector<std::set<std::thread::id>> seen(runtime.loop_count());
  std::vector<std::future<void>> done;
  for (int round = 0; round < 20; ++round) {
    for (std::size_t loop = 0; loop < runtime.loop_count(); ++loop) {
      auto finished = std::make_shared<std::promise<void>>();
      done.push_back(finished->get_future());
      asio::post(runtime.executor(loop), [&, loop, finished] {
        std::lock_guard lock(m);
        seen[loop].insert(std::this_thread::get_id());
        finished->set_value();
      });
    }
  }
  for (auto& d : done)
    d.get();
  std::set<std::thread::id> all;
  for (const auto& ids : seen) {
    EXPECT_EQ(ids.size(), 1u);
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(all.size(), runtime.loop_count());
}

TEST(Runtime, AHandlerThatThrowsIsToldAndItsLoopGoesOn) {
  Runtime runtime(1);
  ::testing::internal::CaptureStderr();
  asio::post(runtime.executor(0), [] { throw std::runtime_error("handler failed"); });
  std::promise<void> next;
  asio::post(runtime.executor(0), [&next] { next.set_value(); });
  ASSERT_EQ(next.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  runtime.stop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vantorelle: イベントループで例外が起きました: handler failed\n");
}

TEST(Runtime, StopLetsRunningJobsEndAndJoinsEveryThread) {
  // A first thread of the process can start helpers of its own (a sanitizer's): count after it.
  std::thread([] {}).join();
  const int threads_before = process_threads();
  auto runtime = std::make_unique<Runtime>(2);
  std::atomic<bool> job_ended = false;
  std::promise<void> job_started;
  ASSERT_TRUE(runtime->blocking_pool().submit([&] {
    job_started.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job_ended = true;
  }));
  job_started.get_future().wait();

  // A loop held by one handler while another waits behind it; the waiting one never runs.
  std::promise<void> release;
  std::promise<void> holding;
  asio::post(runtime->executor(0), [&] {
    holding.set_value();
    release.get_future().wait();
  });
  holding.get_future().wait();
  auto token = std::make_shared<int>(0);
  std::atomic<bool> ran_after_stop = false;
  asio::post(runtime->executor(0), [token, &ran_after_stop] { ran_after_stop = true; });
  token.reset();

  // Let go only once the loops are told to stop, so the waiting handler cannot run first.
  std::thread releaser([&] {
    while (!runtime->executor(0).context().stopped())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release.set_value();
  });
  runtime->stop();
  releaser.join();
  EXPECT_TRUE(job_ended);
  EXPECT_FALSE(ran_after_stop);
  EXPECT_FALSE(runtime->blocking_pool().submit([] {}));
  // Every thread of the runtime is gone (others of the process may have ended meanwhile).
  EXPECT_LE(process_threads(), threads_before);
  runtime.reset();
}

}  // namespace
}  // namespace vantorelle
