#pragma once

// One phone's session on an upgraded connection: pairing, the board, then forwarded saves,
// presses and keep-alives until the connection ends.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "common/result.hpp"
#include "server/connection_set.hpp"
#include "server/phone_socket.hpp"
#include "server/server_message.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::server {

/// The first message must arrive within this time.
inline constexpr std::chrono::seconds HELLO_TIMEOUT{10};
/// Sent before the session ends because remote operation was switched off meanwhile.
inline constexpr std::string_view REMOTE_SWITCHED_OFF =
    "Mac 側で「iPhone から操作」がオフになりました";

/// Runs one pressed button to its end; blocks, so it is run on the blocking pool.
using PressButton = std::function<Status(const shell::AppPtr& app, std::string_view button_id)>;

struct SessionOptions {
  PressButton press;
  std::chrono::steady_clock::duration hello_timeout = HELLO_TIMEOUT;
  /// Shared by the sessions of one server (copies of the options share it).
  std::shared_ptr<ConfigFrameCache> frames = std::make_shared<ConfigFrameCache>();
};

/// The session of one phone, on the socket's executor, whose handlers must run one at a time.
/// Returns when the connection ended and nothing of the session is left pending; reports
/// nothing outward but to `end`, when given, that the phone has paired.
boost::asio::awaitable<void> handle_socket(PhoneSocket socket, shell::AppPtr app,
                                           SessionOptions options, ConnectionEnd* end = nullptr);

}  // namespace vantorelle::server
