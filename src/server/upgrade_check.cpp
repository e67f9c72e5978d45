/*
 * Decides whether a request head may become a WebSocket and builds either answer, a plain-text
 * refusal or the 101. The functions share no state, but their order matters: the 101 is built from
 * the request's key without checking it, so check_upgrade must have passed first.
 */
#include "server/upgrade_check.hpp"

#include <openssl/evp.h>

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
  // Derives Content-Length from the body, so it has to follow the body's assignment.
  answer.prepare_payload();
  return answer;
}

// Looks for the word anywhere in the value instead of splitting it into tokens: "keep-alive,
// Upgrade" passes, and so does "upgrade;q=1".
bool contains_upgrade(std::string_view value) {
  std::string lower(value);
  // ASCII lower case is enough: no other character lowers to a letter of "upgrade".
  for (char& c : lower)
    c = static_cast<char>(boost::beast::detail::ascii_tolower(c));
  return lower.find("upgrade") != std::string::npos;
}

}  // namespace

// The first failed check picks the answer, so the order is visible to clients: an HTTP/1.0 POST
// gets 405, not 426, because the protocol version is tested last.
std::optional<Answer> check_upgrade(const RequestHead& request) {
  if (request.method() != http::verb::get)
    return refusal(request, http::status::method_not_allowed, "Request method must be `GET`");

  auto connection = request.find(http::field::connection);
  // The end test must come first, since the other two read through the iterator. The value can
  // hold arbitrary bytes here, because RequestHeadReader also lets through Connection headers that
  // the parser refused.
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
  static constexpr std::string_view guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  const std::string keyed = std::string(key) + std::string(guid);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  // SHA-1 and Base64 of OpenSSL's public interface; neither fails for a digest this size.
  (void)EVP_Digest(keyed.data(), keyed.size(), digest, &digest_size, EVP_sha1(), nullptr);
  // Base64 writes 4 characters for every started group of 3 bytes, and EVP_EncodeBlock adds a
  // terminating NUL, hence the extra 1. SHA-1's 20 bytes make 7 groups, so the returned length is
  // 28, which leaves the NUL out.
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_size));
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

// The version can be fixed at 11 because check_upgrade lets no other through. The body stays empty
// and prepare_payload is not called, so no length header is added.
Answer switching_protocols(const RequestHead& request) {
  Answer answer{http::status::switching_protocols, 11};
  answer.set(http::field::connection, "upgrade");
  answer.set(http::field::upgrade, "websocket");
  answer.set(http::field::sec_websocket_accept,
             websocket_accept(request[http::field::sec_websocket_key]));
  return answer;
}

}  // namespace vantorelle::server
