#include "config/app_state.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <thread>

namespace vantorelle {
namespace {

using namespace std::chrono_literals;
using Item = BroadcastItem<std::string>;

TEST(Broadcast, SendWithoutReceiverFailsAndKeepsNothing) {
  auto [tx, first] = make_broadcast<std::string>(CONFIG_BROADCAST_CAPACITY);
  { auto dropped = std::move(first); }
  EXPECT_EQ(tx.receiver_count(), 0u);
  EXPECT_FALSE(tx.send("lost"));
  auto rx = tx.subscribe();
  EXPECT_EQ(rx.try_recv(), Item(Empty{}));
  EXPECT_TRUE(tx.send("seen"));
  EXPECT_EQ(rx.try_recv(), Item(std::string("seen")));
}

TEST(Broadcast, ReceiverSeventeenBehindLosesTheOldest) {
  auto [tx, rx] = make_broadcast<std::string>(CONFIG_BROADCAST_CAPACITY);
  for (int i = 1; i <= 17; ++i)
    ASSERT_TRUE(tx.send("save " + std::to_string(i)));
  EXPECT_EQ(rx.try_recv(), Item(Lagged{1}));
  for (int i = 2; i <= 17; ++i) {
    EXPECT_EQ(rx.try_recv(), Item("save " + std::to_string(i)));
  }
  EXPECT_EQ(rx.try_recv(), Item(Empty{}));
}

TEST(Broadcast, EachReceiverKeepsItsOwnPlace) {
  auto [tx, a] = make_broadcast<std::string>(4);
  EXPECT_TRUE(tx.send("1"));
  auto b = tx.subscribe();
  EXPECT_TRUE(tx.send("2"));
  EXPECT_EQ(a.try_recv(), Item(std::string("1")));
  EXPECT_EQ(b.try_recv(), Item(std::string("2")));
  EXPECT_EQ(a.try_recv(), Item(std::string("2")));
}

TEST(Broadcast, ClosedAfterLastSenderOnceDrained) {
  auto [tx, rx] = make_broadcast<std::string>(4);
  {
    BroadcastSender copy = tx;
    BroadcastSender gone = std::move(tx);
    EXPECT_TRUE(copy.send("last"));
  }
  EXPECT_EQ(rx.try_recv(), Item(std::string("last")));
  EXPECT_EQ(rx.try_recv(), Item(Closed{}));
  EXPECT_EQ(rx.recv_blocking(), Item(Closed{}));
}

TEST(Broadcast, BlockingReceiveWakesOnSendFromAnotherThread) {
  auto [tx, rx] = make_broadcast<std::string>(4);
  // clang 14 cannot capture a structured binding by name yet.
  auto got = std::async(std::launch::async, [&receiver = rx] { return receiver.recv_blocking(); });
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(tx.send("hello"));
  EXPECT_EQ(got.get(), Item(std::string("hello")));
}

boost::asio::awaitable<void> receive_two(BroadcastReceiver<std::string>& rx,
                                         std::vector<Item>& out) {
  out.push_back(co_await rx.recv());
  out.push_back(co_await rx.recv());
}

TEST(Broadcast, CoroutineWaitWakesOnSendFromAnotherThread) {
  auto [tx, rx] = make_broadcast<std::string>(4);
  boost::asio::io_context io;
  std::vector<Item> out;
  boost::asio::co_spawn(io, receive_two(rx, out), boost::asio::detached);
  std::thread sender([&tx = tx] {
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(tx.send("a"));
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(tx.send("b"));
  });
  io.run();
  sender.join();
  EXPECT_EQ(out, (std::vector<Item>{std::string("a"), std::string("b")}));
}

boost::asio::awaitable<void> race_with_timer(BroadcastReceiver<std::string>& rx, int& timer_won) {
  using namespace boost::asio::experimental::awaitable_operators;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, 10ms);
  auto r = co_await (rx.recv() || timer.async_wait(boost::asio::use_awaitable));
  timer_won = std::holds_alternative<std::monostate>(r) ? 1 : 0;
}

TEST(Broadcast, CancelledWaitLosesNoMessage) {
  auto [tx, rx] = make_broadcast<std::string>(4);
  boost::asio::io_context io;
  int timer_won = -1;
  boost::asio::co_spawn(io, race_with_timer(rx, timer_won), boost::asio::detached);
  io.run();
  EXPECT_EQ(timer_won, 1);
  EXPECT_TRUE(tx.send("after"));
  EXPECT_EQ(rx.try_recv(), Item(std::string("after")));
}

TEST(Broadcast, AWaitEndsOnTheWaitersOwnThread) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread loop([&io] { io.run(); });
  struct Ended {
    boost::system::error_code ec;
    std::thread::id thread;
  };
  auto wait = [&io](BroadcastReceiver<std::string>& rx) {
    auto ended = std::make_shared<std::promise<Ended>>();
    rx.async_wait(io.get_executor(), [ended](boost::system::error_code ec) {
      ended->set_value({ec, std::this_thread::get_id()});
    });
    return ended->get_future();
  };

  auto [tx, rx] = make_broadcast<std::string>(4);
  auto on_send = wait(rx);
  EXPECT_TRUE(tx.send("a"));  // from this thread
  Ended sent = on_send.get();
  EXPECT_FALSE(sent.ec);
  EXPECT_EQ(sent.thread, loop.get_id());
  // Waiting takes nothing: the message is still there, and a wait ends at once while it is.
  EXPECT_FALSE(wait(rx).get().ec);
  EXPECT_EQ(rx.try_recv(), Item(std::string("a")));

  auto cancelled = wait(rx);
  rx.cancel_wait();
  EXPECT_EQ(cancelled.get().ec, boost::asio::error::operation_aborted);

  std::future<Ended> dropped;
  {
    BroadcastReceiver<std::string> gone = tx.subscribe();
    dropped = wait(gone);
  }
  EXPECT_EQ(dropped.get().ec, boost::asio::error::operation_aborted);

  auto closed = wait(rx);
  { BroadcastSender last = std::move(tx); }
  EXPECT_FALSE(closed.get().ec);
  EXPECT_EQ(rx.try_recv(), Item(Closed{}));

  work.reset();
  loop.join();
}

TEST(AppState, SnapshotAndReplace) {
  AppState state("/tmp/config.json", [] {
    Config c;
    c.version = 1;
    return c;
  }());
  Config next = state.config_snapshot();
  next.version = 2;
  state.replace_config(next);
  EXPECT_EQ(state.config_snapshot().version, 2u);
}

}  // namespace
}  // namespace vantorelle
