// The upgrade checks over any request head the HTTP parser takes: every head gets one of the
// checks' answers or passes them all, and a head that passes gets a well-formed handshake.

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "fuzz_check.hpp"
#include "server/upgrade_check.hpp"

namespace {

namespace http = boost::beast::http;

const std::set<std::pair<unsigned, std::string>> kRefusals = {
    {405, "Request method must be `GET`"},
    {400, "Connection header did not include 'upgrade'"},
    {400, "`Upgrade` header did not include 'websocket'"},
    {400, "`Sec-WebSocket-Key` header missing"},
    {400, "`Sec-WebSocket-Version` header did not include '13'"},
    {426, "WebSocket request couldn't be upgraded since no upgrade state was present"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorelle::server;
  http::request_parser<http::empty_body> parser;
  parser.eager(false);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data, size), ec);
  if (ec || !parser.is_header_done()) {
    return 0;  // refused or unfinished by the HTTP parser; never reaches the checks
  }
  const RequestHead& head = parser.get().base();
  if (auto refusal = check_upgrade(head)) {
    FUZZ_CHECK(kRefusals.contains({refusal->result_int(), refusal->body()}));
    FUZZ_CHECK((*refusal)[http::field::content_type] == "text/plain; charset=utf-8");
    return 0;
  }
  const Answer handshake = switching_protocols(head);
  FUZZ_CHECK(handshake.result() == http::status::switching_protocols);
  FUZZ_CHECK(handshake[http::field::sec_websocket_accept].size() == 28);
  return 0;
}
