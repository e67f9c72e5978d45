#include "server/phone_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "app_state.hpp"
#include "common/broadcast.hpp"
#include "common/runtime.hpp"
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

/// What the reader took from the phone.
struct PhoneEvent {
  enum class Kind { text, other, ended };
  Kind kind = Kind::ended;
  std::string text;
};

using Inbox = asio::experimental::channel<void(error_code, PhoneEvent)>;

// Shared by the session and its reader, which both run on the connection's strand.
struct Connection {
  Connection(PhoneSocket s) : ws(std::move(s)), inbox(ws.get_executor(), 1) {}
  PhoneSocket ws;
  Inbox inbox;  // holds one event: the reader waits, so unread frames stay in the connection
};

void drop(PhoneSocket& ws) {
  error_code ec;
  beast::get_lowest_layer(ws).socket().close(ec);
}

asio::awaitable<bool> send(PhoneSocket& ws, std::string text) {
  auto [ec, n] = co_await ws.async_write(asio::buffer(text), as_tuple);
  co_return !ec;
}

// A Close frame without code or reason, then the end of the connection; failures are ignored.
asio::awaitable<void> close(PhoneSocket& ws) {
  if (ws.is_open())
    co_await ws.async_close(websocket::close_reason{}, as_tuple);
  drop(ws);
}

// The one read of the session that is never cancelled: cancelling a read closes the socket.
asio::awaitable<void> read_phone(std::shared_ptr<Connection> c) {
  for (;;) {
    beast::flat_buffer buffer;
    auto [ec, n] = co_await c->ws.async_read(buffer, as_tuple);
    PhoneEvent event;
    if (ec) {
      event.kind = PhoneEvent::Kind::ended;
    } else if (c->ws.got_text()) {
      event.kind = PhoneEvent::Kind::text;
      event.text = beast::buffers_to_string(buffer.data());
    } else {
      event.kind = PhoneEvent::Kind::other;
    }
    const bool ended = event.kind == PhoneEvent::Kind::ended;
    auto [closed] = co_await c->inbox.async_send(error_code{}, std::move(event), as_tuple);
    if (closed || ended)
      co_return;
  }
}

// The first message as text, or none when it is late, not text, or the connection failed.
asio::awaitable<std::optional<std::string>> first_text(PhoneSocket& ws,
                                                       std::chrono::steady_clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  // A control frame (ping, pong, close) is not a hello either: end before the layer answers it.
  ws.control_callback([&ws](websocket::frame_type, beast::string_view) { drop(ws); });
  // Nothing goes out before the hello: a malformed frame gets no Close frame from the layer.
  ws.next_layer().swallow_writes(true);
  beast::flat_buffer buffer;
  asio::steady_timer timer(ws.get_executor(), limit);
  auto first = co_await (ws.async_read(buffer, as_tuple) || timer.async_wait(as_tuple));
  ws.next_layer().swallow_writes(false);
  ws.control_callback();
  if (first.index() != 0)
    co_return std::nullopt;
  auto [ec, n] = std::get<0>(first);
  if (ec || !ws.got_text())
    co_return std::nullopt;
  co_return beast::buffers_to_string(buffer.data());
}

bool remote_enabled(AppState& state) {
  std::lock_guard lock(state.current_config_mutex);
  return state.current_config.settings.remote.enabled;
}

enum class Step { go_on, skip_check, leave };

asio::awaitable<Step> on_update(PhoneSocket& ws, BroadcastItem item) {
  if (auto* text = std::get_if<std::string>(&item))
    co_return co_await send(ws, std::move(*text)) ? Step::go_on : Step::leave;
  if (std::holds_alternative<Lagged>(item))
    co_return Step::skip_check;
  co_return Step::leave;  // closed: no sender is left
}

asio::awaitable<Step> on_phone(PhoneSocket& ws, const shell::AppPtr& app,
                               const SessionOptions& options, PhoneEvent event) {
  if (event.kind == PhoneEvent::Kind::ended)
    co_return Step::leave;
  if (event.kind == PhoneEvent::Kind::other)
    co_return Step::skip_check;

  auto message = parse_client_message(event.text);
  if (!message)
    co_return Step::go_on;
  if (auto* run = std::get_if<Run>(&*message)) {
    PressButton press = options.press;
    // Named before the await: g++ 12 corrupts a closure that is a temporary of a co_await.
    auto job = [press, app, id = run->button_id]() -> Status { return press(app, id); };
    auto outcome = co_await spawn_blocking(std::move(job));
    Status answer = outcome ? *outcome : Status(make_error(outcome.error()));
    if (!co_await send(ws, result_message(run->button_id, answer)))
      co_return Step::leave;
  } else if (std::holds_alternative<Ping>(*message)) {
    if (!co_await send(ws, pong_message()))
      co_return Step::leave;
  }
  // A second hello is ignored.
  co_return Step::go_on;
}

// Forwards saves and serves the phone until one of the exits; then the caller closes.
asio::awaitable<void> serve_phone(Connection& c, const shell::AppPtr& app, AppState& state,
                                  const SessionOptions& options, BroadcastReceiver updates) {
  // Items taken from a source but not handled yet; each keeps its place for a later pass.
  std::optional<BroadcastItem> update;
  std::optional<PhoneEvent> heard;
  std::mt19937 random(std::random_device{}());
  std::bernoulli_distribution coin(0.5);

  auto keep_heard = [&](error_code ec, PhoneEvent event) {
    heard = ec ? PhoneEvent{} : std::move(event);
  };

  for (;;) {
    if (!update) {
      BroadcastItem item = updates.try_recv();
      if (!std::holds_alternative<Empty>(item))
        update = std::move(item);
    }
    if (!heard)
      c.inbox.try_receive(keep_heard);

    if (!update && !heard) {
      // Both waits may complete before the other is cancelled: keep whatever each brought.
      auto executor = co_await asio::this_coro::executor;
      auto [order, failure, item, ec, event] =
          co_await asio::experimental::make_parallel_group(
              asio::co_spawn(executor, updates.recv(), asio::deferred),
              c.inbox.async_receive(asio::deferred))
              .async_wait(asio::experimental::wait_for_one(), use_awaitable);
      if (!failure)
        update = std::move(item);
      const bool cancelled = ec == asio::experimental::error::channel_cancelled ||
                             ec == asio::error::operation_aborted;
      if (!cancelled)
        keep_heard(ec, std::move(event));
      continue;
    }

    Step step;
    if (update && (!heard || coin(random))) {
      BroadcastItem item = std::move(*update);
      update.reset();
      step = co_await on_update(c.ws, std::move(item));
    } else {
      PhoneEvent event = std::move(*heard);
      heard.reset();
      step = co_await on_phone(c.ws, app, options, std::move(event));
    }
    if (step == Step::leave)
      co_return;
    if (step == Step::skip_check)
      continue;
    if (!remote_enabled(state)) {
      co_await send(c.ws, error_message(REMOTE_SWITCHED_OFF));
      co_return;
    }
  }
}

}  // namespace

asio::awaitable<void> handle_socket(PhoneSocket socket, shell::AppPtr app, SessionOptions options) {
  auto c = std::make_shared<Connection>(std::move(socket));
  std::shared_ptr<AppState> state = app ? app->state<AppState>() : nullptr;
  if (!state) {
    drop(c->ws);
    co_return;
  }

  std::optional<std::string> first = co_await first_text(c->ws, options.hello_timeout);
  std::optional<ClientMessage> message;
  if (first)
    message = parse_client_message(*first);
  const Hello* hello = message ? std::get_if<Hello>(&*message) : nullptr;
  if (!hello) {
    drop(c->ws);
    co_return;
  }

  Status paired = check_pairing(*state, hello->code);
  if (!paired) {
    co_await send(c->ws, error_message(paired.error()));
    co_await close(c->ws);
    co_return;
  }

  {
    // Copied under the lock, written out after it is released.
    Config config = state->config_snapshot();
    if (!co_await send(c->ws, config_message(config))) {
      drop(c->ws);
      co_return;
    }
  }

  BroadcastReceiver updates = state->config_updates.subscribe();
  asio::co_spawn(c->ws.get_executor(), read_phone(c), asio::detached);
  co_await serve_phone(*c, app, *state, options, std::move(updates));
  c->inbox.close();
  co_await close(c->ws);
}

}  // namespace vantorelle::server
