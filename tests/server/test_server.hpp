#pragma once

// The server as the program runs it, on the real runtime, bound to a free loopback port, with a
// board of its own and presses that the test controls.

#include <algorithm>
#include <atomic>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/broadcast.hpp"
#include "common/runtime.hpp"
#include "config/app_state.hpp"
#include "config/config_json.hpp"
#include "phone_client.hpp"
#include "server/listener.hpp"
#include "server/server_message.hpp"
#include "support/fake_shell.hpp"

namespace vantorelle::testing {

inline constexpr const char* PAIRING_CODE = "123456";

/// A small board with remote operation on.
inline Config test_board() {
  Config config;
  config.version = 1;
  config.grid = {2, 3};
  Page page{"p1", "ページ", {}};
  page.buttons.push_back({"b1", 0, 0, "Copy", "copy", "default", Hotkey{{"cmd", "c"}}});
  page.buttons.push_back({"b2", 0, 1, "Web", "globe", "accent", Open{"https://example.com"}});
  config.pages.push_back(page);
  config.settings = {"CommandOrControl+Shift+Space", false, "system", {true, PAIRING_CODE}};
  return config;
}

/// Presses as the test wants them: "fail:<text>" fails with that text, "throw" throws, ids in
/// `held` wait until released; every other id succeeds at once. Records each press.
class FakePresses {
 public:
  Status press(std::string_view id) {
    std::unique_lock lock(mutex_);
    pressed_.emplace_back(id);
    changed_.notify_all();
    if (id == "throw")
      throw std::runtime_error("boom");
    if (id.starts_with("fail:"))
      return make_error(std::string(id.substr(5)));
    if (!changed_.wait_for(lock, SAFETY, [&] { return !held_.contains(std::string(id)); }))
      return make_error("never released");
    return {};
  }
  void hold(const std::string& id) {
    std::lock_guard lock(mutex_);
    held_.insert(id);
  }
  void release(const std::string& id) {
    std::lock_guard lock(mutex_);
    held_.erase(id);
    changed_.notify_all();
  }
  /// The next copy of the server's press fails, as one that runs out of memory would.
  void fail_next_copy() { fail_next_copy_ = true; }
  void copied() {
    if (fail_next_copy_.exchange(false))
      throw std::runtime_error("no memory for the press");
  }

  int times_pressed(const std::string& id) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(pressed_.begin(), pressed_.end(), id));
  }
  /// Waits until `id` was pressed `times` times.
  bool wait_pressed(const std::string& id, int times = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, SAFETY, [&] { return std::count(pressed_.begin(), pressed_.end(), id) >= times; });
  }

 private:
  static constexpr std::chrono::seconds SAFETY{20};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> pressed_;
  std::set<std::string> held_;
  std::atomic<bool> fail_next_copy_{false};
};

/// The server's press as its sessions copy it, one copy for each press.
struct TestPress {
  explicit TestPress(std::shared_ptr<FakePresses> p) : presses(std::move(p)) {}
  TestPress(const TestPress& other) : presses(other.presses) { presses->copied(); }
  Status operator()(const shell::AppPtr&, std::string_view id) const { return presses->press(id); }
  std::shared_ptr<FakePresses> presses;
};

class TestServer {
 public:
  explicit TestServer(Config board = test_board(),
                      std::chrono::steady_clock::duration hello_timeout = server::HELLO_TIMEOUT,
                      server::ConnectionLimits limits = {})
      : app_(std::make_shared<fakes::FakeApp>()),
        connections_(std::make_shared<server::ConnectionSet>(limits)) {
    state_ = std::make_shared<AppState>("/nonexistent/config.json", std::move(board));
    app_->managed().manage(state_);

    auto listener = server::open_listener(process_runtime().listen_executor(), loopback(0));
    if (!listener)
      throw std::runtime_error(listener.error());
    port_ = listener->local_endpoint().port();
    executor_ = listener->get_executor();

    server::SessionOptions options;
    options.hello_timeout = hello_timeout;
    options.press = TestPress(presses_);
    asio::co_spawn(
        executor_,
        server::accept_connections(std::move(*listener), app_, std::move(options), connections_),
        asio::bind_cancellation_slot(stop_.slot(),
                                     [done = done_](std::exception_ptr) { done->set_value(); }));
  }

  /// Stops accepting, then ends every connection and waits until all have ended, so that
  /// nothing of this server runs on after it.
  ~TestServer() {
    asio::post(executor_, [this] { stop_.emit(asio::cancellation_type::terminal); });
    done_->get_future().wait();
    connections_->close_all();
    connections_->wait_until_empty(SAFETY_LIMIT);
  }

  std::uint16_t port() const { return port_; }

  /// A paired phone whose session has subscribed to saves (it does so only after sending the
  /// board), so every save published from now on reaches it.
  std::unique_ptr<PhoneClient> pair() {
    const std::size_t before = state_->config_updates.receiver_count();
    auto phone = PhoneClient::paired(port_, PAIRING_CODE);
    const auto limit = std::chrono::steady_clock::now() + SAFETY_LIMIT;
    while (state_->config_updates.receiver_count() <= before &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return phone;
  }
  AppState& state() { return *state_; }
  server::ConnectionSet& connections() { return *connections_; }
  FakePresses& presses() { return *presses_; }

  /// What saving a board does to the state and the broadcast.
  void publish(const Config& board) {
    state_->replace_config(board);
    state_->publish_config(board);
  }
  void set_remote(bool enabled) {
    Config board = state_->config_snapshot();
    board.settings.remote.enabled = enabled;
    publish(board);
  }

 private:
  std::shared_ptr<fakes::FakeApp> app_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<FakePresses> presses_ = std::make_shared<FakePresses>();
  std::shared_ptr<std::promise<void>> done_ = std::make_shared<std::promise<void>>();
  asio::cancellation_signal stop_;
  std::shared_ptr<server::ConnectionSet> connections_;
  asio::any_io_executor executor_;
  std::uint16_t port_ = 0;
};

}  // namespace vantorelle::testing
