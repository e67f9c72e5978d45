#include "common/runtime.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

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

}  // namespace
}  // namespace vantorelle
