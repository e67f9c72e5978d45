#include "server/phone_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "common/broadcast.hpp"
#include "common/runtime.hpp"
#include "config/app_state.hpp"
#include "config/config_frame.hpp"
#include "server/client_message.hpp"
#include "server/pairing.hpp"
#include "server/server_message.hpp"

namespace vantorelle::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::use_awaitable;
using beast::error_code;

constexpr auto as_tuple = asio::as_tuple(use_awaitable);

// A read buffer that one large message grew past this is given back after that message.
constexpr std::size_t KEPT_READ_BUFFER = 64 * 1024;

RemoteSettings remote_settings(AppState& state) {
  std::lock_guard lock(state.current_config_mutex);
  return state.current_config.settings.remote;
}

// Why a session paired with `code` may go on no longer, if it may not: the pairing code was
// renewed, or remote operation was switched off.
std::optional<std::string_view> session_refusal(const RemoteSettings& remote,
                                                const std::string& code) {
  if (remote.code != code)
    return WRONG_CODE;
  if (!remote.enabled)
    return REMOTE_SWITCHED_OFF;
  return std::nullopt;
}

enum class Step { go_on, skip_check, leave };

// One phone on its upgraded connection. Everything here runs on the socket's executor, one
// handler at a time. The phone's next message and the next save are waited for by callbacks,
// started at most once each and never cancelled on the way: each notes what it brought and wakes
// the session's one coroutine, which handles one item at a time.
class Session {
 public:
  Session(PhoneSocket socket, shell::AppPtr app, SessionOptions options,
          std::shared_ptr<AppState> state, ConnectionEnd* end)
      : ws_(std::move(socket)),
        app_(std::move(app)),
        options_(std::move(options)),
        state_(std::move(state)),
        end_(end),
        wake_(ws_.get_executor(), 1),
        hello_timer_(ws_.get_executor()) {}

  // To the session's end; returns, or throws what the session threw, only when no callback of
  // it is left pending.
  asio::awaitable<void> run() {
    std::exception_ptr failure;
    try {
      co_await pair_and_serve();
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure)
      drop();
    co_await finish();
    if (failure)
      std::rethrow_exception(failure);  // told by whoever started the connection
  }

 private:
  enum class Heard { nothing, text, other, ended };

  asio::awaitable<void> pair_and_serve();
  asio::awaitable<std::optional<ClientMessage>> first_message();
  asio::awaitable<void> serve();
  asio::awaitable<Step> forward(SharedBroadcastItem<ConfigUpdate> item);
  asio::awaitable<Step> refuse(std::string_view text);
  asio::awaitable<Step> answer_phone();
  asio::awaitable<Step> press(const Run& run);

  void start_read();
  void start_save_wait();
  void wake() { wake_.try_send(error_code{}); }
  // Until a callback has run.
  asio::awaitable<void> sleep() { (void)co_await wake_.async_receive(as_tuple); }
  // Lets callbacks whose results are already there (a read of bytes already received) run.
  asio::awaitable<void> let_ready_callbacks_run() {
    co_await asio::post(ws_.get_executor(), use_awaitable);
  }
  asio::awaitable<void> finish();

  std::string_view received_text() const {
    return {static_cast<const char*>(in_.cdata().data()), in_.size()};
  }
  void release_received() {
    in_.consume(in_.size());
    if (in_.capacity() > KEPT_READ_BUFFER)
      in_.shrink_to_fit();
  }

  asio::awaitable<bool> send(std::string_view text) {
    auto [ec, n] = co_await ws_.async_write(asio::buffer(text.data(), text.size()), as_tuple);
    co_return !ec;
  }
  // A Close frame without code or reason, then the end of the connection; failures are ignored.
  asio::awaitable<void> close() {
    if (ws_.is_open())
      co_await ws_.async_close(websocket::close_reason{}, as_tuple);
    drop();
  }
  void drop() {
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  PhoneSocket ws_;
  shell::AppPtr app_;
  SessionOptions options_;
  std::shared_ptr<AppState> state_;
  ConnectionEnd* end_;
  std::string code_;                                    // the pairing code the phone paired with
  asio::experimental::channel<void(error_code)> wake_;  // holds one wake-up, so none is lost
  asio::steady_timer hello_timer_;
  int pending_ = 0;  // callbacks started and not run yet
  const std::string pong_ = pong_message();

  // The phone's side: at most one message, read but not handled yet, in `in_`.
  beast::flat_buffer in_;
  Heard heard_ = Heard::nothing;
  bool reading_ = false;
  bool hello_late_ = false;

  // The saves' side: at most one item taken from the subscription but not handled yet.
  std::optional<BroadcastReceiver<ConfigUpdate>> saves_;
  std::optional<SharedBroadcastItem<ConfigUpdate>> save_;
  bool waiting_for_save_ = false;
};

void Session::start_read() {
  reading_ = true;
  ++pending_;
  ws_.async_read(in_, [this](error_code ec, std::size_t) {
    --pending_;
    reading_ = false;
    heard_ = ec ? Heard::ended : ws_.got_text() ? Heard::text : Heard::other;
    wake();
  });
}

void Session::start_save_wait() {
  waiting_for_save_ = true;
  ++pending_;
  saves_->async_wait(ws_.get_executor(), [this](error_code) {
    --pending_;
    waiting_for_save_ = false;
    wake();
  });
}

asio::awaitable<void> Session::finish() {
  hello_timer_.cancel();
  if (saves_)
    saves_->cancel_wait();
  if (reading_)
    drop();  // a read ends only with the connection now
  while (pending_ > 0)
    co_await sleep();
  saves_.reset();
}

// The first message, or none when it is late, not text, or the connection failed.
asio::awaitable<std::optional<ClientMessage>> Session::first_message() {
  // A control frame (ping, pong, close) is not a hello either: end before the layer answers it.
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { drop(); });
  // Nothing goes out before the hello: a malformed frame gets no Close frame from the layer.
  ws_.next_layer().swallow_writes(true);
  // What a stranger sends is read only as far as a hello can go.
  ws_.read_message_max(MAX_HELLO_MESSAGE);
  ++pending_;
  hello_timer_.expires_after(options_.hello_timeout);
  hello_timer_.async_wait([this](error_code ec) {
    --pending_;
    if (!ec)
      hello_late_ = true;
    wake();
  });
  start_read();
  while (heard_ == Heard::nothing && !hello_late_)
    co_await sleep();
  hello_timer_.cancel();
  ws_.next_layer().swallow_writes(false);
  ws_.control_callback();
  if (heard_ != Heard::text)
    co_return std::nullopt;
  std::optional<ClientMessage> message = parse_client_message(received_text());
  heard_ = Heard::nothing;
  release_received();
  co_return message;
}

asio::awaitable<void> Session::pair_and_serve() {
  std::optional<ClientMessage> first = co_await first_message();
  const Hello* hello = first ? std::get_if<Hello>(&*first) : nullptr;
  if (!hello) {
    drop();
    co_return;
  }

  Result<std::string> paired = check_pairing(*state_, hello->code);
  if (!paired) {
    co_await refuse(paired.error());
    co_await close();
    co_return;
  }
  code_ = std::move(*paired);
  if (end_)
    end_->paired();
  ws_.read_message_max(MAX_PHONE_MESSAGE);

  {
    // Copied under the lock, written out after it is released.
    Config config = state_->config_snapshot();
    if (config.settings.remote.code != code_) {
      // Renewed between the check and the copy: the new code is not the phone's to see.
      co_await refuse(WRONG_CODE);
      co_await close();
      co_return;
    }
    auto frame = options_.frames ? options_.frames->frame(config)
                                 : std::make_shared<const std::string>(config_frame(config));
    if (!co_await send(*frame)) {
      drop();
      co_return;
    }
  }

  saves_.emplace(state_->config_updates.subscribe());
  co_await serve();
  co_await close();
}

// Forwards saves and serves the phone until one of the exits; then the caller closes.
asio::awaitable<void> Session::serve() {
  // One generator per thread: seeding costs more than a whole pass.
  thread_local std::mt19937 random(std::random_device{}());
  std::bernoulli_distribution coin(0.5);

  for (;;) {
    if (!save_ && saves_->has_news()) {
      SharedBroadcastItem<ConfigUpdate> item = saves_->try_recv_shared();
      if (!std::holds_alternative<Empty>(item))
        save_ = std::move(item);
    }
    if (heard_ == Heard::nothing && !reading_) {
      start_read();
      // With a save to send, a message the phone sent meanwhile is ready as well: the choice
      // below must see it.
      if (save_)
        co_await let_ready_callbacks_run();
    }
    if (!save_ && heard_ == Heard::nothing) {
      if (!waiting_for_save_)
        start_save_wait();
      co_await sleep();
      continue;
    }

    Step step;
    // Both ready: either, with equal chances, afresh in every pass.
    if (save_ && (heard_ == Heard::nothing || coin(random))) {
      SharedBroadcastItem<ConfigUpdate> item = std::move(*save_);
      save_.reset();
      step = co_await forward(std::move(item));
    } else {
      step = co_await answer_phone();
    }
    if (step == Step::leave)
      co_return;
    if (step == Step::skip_check)
      continue;
    if (auto refusal = session_refusal(remote_settings(*state_), code_)) {
      co_await refuse(*refusal);
      co_return;
    }
  }
}

// Sends the refusal; a failed send changes nothing, the session ends in any case.
asio::awaitable<Step> Session::refuse(std::string_view text) {
  const std::string refusal = error_message(text);
  co_await send(refusal);
  co_return Step::leave;
}

asio::awaitable<Step> Session::forward(SharedBroadcastItem<ConfigUpdate> item) {
  if (auto* update = std::get_if<std::shared_ptr<const ConfigUpdate>>(&item)) {
    std::shared_ptr<const ConfigUpdate> kept = *update;  // shared with the other phones
    // A board with a renewed code is for the phones that pair with it, not for this one.
    if (kept->code != code_)
      co_return co_await refuse(WRONG_CODE);
    co_return co_await send(kept->frame) ? Step::go_on : Step::leave;
  }
  if (std::holds_alternative<Lagged>(item))
    co_return Step::skip_check;
  co_return Step::leave;  // closed: no sender is left
}

asio::awaitable<Step> Session::answer_phone() {
  const Heard heard = heard_;
  heard_ = Heard::nothing;
  if (heard == Heard::ended)
    co_return Step::leave;
  if (heard == Heard::other) {
    release_received();
    co_return Step::skip_check;
  }

  std::optional<ClientMessage> message = parse_client_message(received_text());
  release_received();
  if (!message)
    co_return Step::go_on;
  if (auto* run = std::get_if<Run>(&*message)) {
    // A phone locked out by a renewed code presses nothing, even before the save reaches it.
    if (remote_settings(*state_).code != code_)
      co_return co_await refuse(WRONG_CODE);
    co_return co_await press(*run);
  }
  if (std::holds_alternative<Ping>(*message))
    co_return co_await send(pong_) ? Step::go_on : Step::leave;
  // A second hello is ignored.
  co_return Step::go_on;
}

// Runs the press on the blocking pool and waits for it: meanwhile nothing is read or forwarded.
asio::awaitable<Step> Session::press(const Run& run) {
  PressButton button = options_.press;
  // Named before the await: g++ 12 corrupts a closure that is a temporary of a co_await.
  auto job = [button, app = app_, id = run.button_id]() -> Status { return button(app, id); };
  auto outcome = co_await spawn_blocking(std::move(job));
  Status answer = outcome ? *outcome : Status(make_error(outcome.error()));
  const std::string result = result_message(run.button_id, answer);
  co_return co_await send(result) ? Step::go_on : Step::leave;
}

}  // namespace

asio::awaitable<void> handle_socket(PhoneSocket socket, shell::AppPtr app, SessionOptions options,
                                    ConnectionEnd* end) {
  std::shared_ptr<AppState> state = app ? app->state<AppState>() : nullptr;
  if (!state) {
    error_code ignored;
    beast::get_lowest_layer(socket).close(ignored);
    co_return;
  }
  Session session(std::move(socket), std::move(app), std::move(options), std::move(state), end);
  co_await session.run();
}

}  // namespace vantorelle::server
