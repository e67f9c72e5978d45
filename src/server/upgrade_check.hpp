#pragma once

// The checks a request to /ws must pass before it becomes a WebSocket, and the handshake
// answer. The answers are built here, not by the WebSocket layer, whose texts differ.

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vantorelle::server {

using RequestHead = boost::beast::http::request_header<>;
using Answer = boost::beast::http::response<boost::beast::http::string_body>;

/// The refusal of the first upgrade check `request` fails (405, 400 or 426 with a plain text),
/// or none when it may be upgraded. Of a repeated header the first one counts.
std::optional<Answer> check_upgrade(const RequestHead& request);

/// The Sec-WebSocket-Accept value for a Sec-WebSocket-Key value: Base64 of the SHA-1 digest of
/// the key followed by the protocol's GUID.
std::string websocket_accept(std::string_view key);

/// The 101 answer for an upgrade that passed every check: connection, upgrade and
/// sec-websocket-accept, nothing else. Built by hand on purpose: Beast's `async_accept(request)`
/// would add a `Server` header to it and refuse a request without `Host`, which the checks here
/// let pass.
Answer switching_protocols(const RequestHead& request);

}  // namespace vantorelle::server
