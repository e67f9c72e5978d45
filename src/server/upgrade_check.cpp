#include "server/upgrade_check.hpp"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/detail/sha1.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/field.hpp>

#include "common/text.hpp"

namespace vantorelle::server {
namespace http = boost::beast::http;

namespace {

Answer refusal(const RequestHead& request, http::status status, std::string_view text) {
  Answer answer{status, request.version()};
  answer.set(http::field::content_type, "text/plain; charset=utf-8");
  answer.body() = std::string(text);
  answer.prepare_payload();
  return answer;
}

bool contains_upgrade(std::string_view value) {
  std::string lower(value);
  // ASCII lower case is enough: no other character lowers to a letter of "upgrade".
  for (char& c : lower)
    c = static_cast<char>(boost::beast::detail::ascii_tolower(c));
  return lower.find("upgrade") != std::string::npos;
}

}  // namespace

std::optional<Answer> check_upgrade(const RequestHead& request) {
  if (request.method() != http::verb::get)
    return refusal(request, http::status::method_not_allowed, "Request method must be `GET`");

  auto connection = request.find(http::field::connection);
  if (connection == request.end() || !is_valid_utf8(connection->value()) ||
      !contains_upgrade(connection->value()))
    return refusal(request, http::status::bad_request,
                   "Connection header did not include 'upgrade'");

  auto upgrade = request.find(http::field::upgrade);
  if (upgrade == request.end() || !boost::beast::iequals(upgrade->value(), "websocket"))
    return refusal(request, http::status::bad_request,
                   "`Upgrade` header did not include 'websocket'");

  if (request.find(http::field::sec_websocket_key) == request.end())
    return refusal(request, http::status::bad_request, "`Sec-WebSocket-Key` header missing");

  auto version = request.find(http::field::sec_websocket_version);
  if (version == request.end() || version->value() != "13")
    return refusal(request, http::status::bad_request,
                   "`Sec-WebSocket-Version` header did not include '13'");

  // HTTP/1.0 has no protocol upgrade: such a connection cannot be handed over.
  if (request.version() != 11)
    return refusal(request, http::status::upgrade_required,
                   "WebSocket request couldn't be upgraded since no upgrade state was present");

  return std::nullopt;
}

std::string websocket_accept(std::string_view key) {
  namespace detail = boost::beast::detail;
  static constexpr std::string_view guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  detail::sha1_context context;
  detail::init(context);
  detail::update(context, key.data(), key.size());
  detail::update(context, guid.data(), guid.size());
  unsigned char digest[detail::sha1_context::digest_size];
  detail::finish(context, digest);
  std::string accept(detail::base64::encoded_size(sizeof digest), '\0');
  accept.resize(detail::base64::encode(accept.data(), digest, sizeof digest));
  return accept;
}

Answer switching_protocols(const RequestHead& request) {
  Answer answer{http::status::switching_protocols, 11};
  answer.set(http::field::connection, "upgrade");
  answer.set(http::field::upgrade, "websocket");
  answer.set(http::field::sec_websocket_accept,
             websocket_accept(request[http::field::sec_websocket_key]));
  return answer;
}

}  // namespace vantorelle::server
