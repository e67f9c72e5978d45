#pragma once

// One phone's session on an upgraded connection: pairing, the board, then forwarded saves,
// presses and keep-alives until the connection ends.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <string_view>

#include "common/result.hpp"
#include "server/phone_socket.hpp"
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
};

/// The session of one phone. Returns when the connection ended; reports nothing outward.
boost::asio::awaitable<void> handle_socket(PhoneSocket socket, shell::AppPtr app,
                                           SessionOptions options);

}  // namespace vantorelle::server
