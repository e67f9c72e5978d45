// The upgrade checks over any request head the server reads: every head gets one of the
// checks' answers or passes them all, and a head that passes gets a well-formed handshake.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "fuzz_check.hpp"
#include "server/request_head.hpp"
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
  RequestHeadReader reader;
  const HeadRead read = reader.put(boost::asio::buffer(data, size));
  if (read.status != HeadStatus::complete) {
    return 0;  // refused or unfinished; never reaches the checks
  }
  FUZZ_CHECK(read.used <= size);
  const RequestHead& head = reader.parser().get().base();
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
