// What a peer that has not paired can hold: a few connections at most, the oldest of them
// closed to make room; room left for the rest of the program; messages no larger than a hello;
// and no wait on bytes that can never become a request.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "server/connection_set.hpp"
#include "test_server.hpp"

namespace vantorelle::testing {
namespace {

const std::string PING = R"({"type":"ping"})";
const std::string PONG = R"({"type":"pong"})";

// Waits (bounded) until the server holds `count` connections.
bool server_holds(TestServer& server, std::size_t count) {
  const auto limit = std::chrono::steady_clock::now() + SAFETY_LIMIT;
  while (server.connections().size() != count && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server.connections().size() == count;
}

// Whether the server still serves `client`'s connection: a request gets its answer.
bool still_served(RawClient& client) {
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  try {
    return client.answer().result_int() == 404;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(StrangerLimits, TheOldestUnpairedConnectionMakesRoomForANewOne) {
  TestServer server(test_board(), server::HELLO_TIMEOUT, {.connections = 100, .unpaired = 3});
  std::vector<std::unique_ptr<RawClient>> strangers;
  for (std::size_t i = 0; i < 3; ++i) {
    strangers.push_back(std::make_unique<RawClient>(server.port()));
    ASSERT_TRUE(server_holds(server, i + 1));
  }
  strangers.push_back(std::make_unique<RawClient>(server.port()));
  EXPECT_EQ(strangers[0]->rest(), "");  // closed without a word
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_TRUE(still_served(*strangers[i])) << i;

  // A phone is a stranger only until its hello is accepted: strangers coming after it make
  // room among themselves.
  auto phone = server.pair();
  for (int i = 0; i < 6; ++i)
    strangers.push_back(std::make_unique<RawClient>(server.port()));
  EXPECT_TRUE(still_served(*strangers.back()));
  phone->send(PING);
  EXPECT_EQ(phone->read().text, PONG);
  EXPECT_LE(server.connections().unpaired_count(), 3u);
}

TEST(StrangerLimits, WhenPairedPhonesFillTheServerNewConnectionsAreRefused) {
  TestServer server(test_board(), server::HELLO_TIMEOUT, {.connections = 2, .unpaired = 2});
  auto a = server.pair();
  auto b = server.pair();
  RawClient refused(server.port());
  EXPECT_EQ(refused.rest(), "");
  for (auto* phone : {a.get(), b.get()}) {
    phone->send(PING);
    EXPECT_EQ(phone->read().text, PONG);
  }
  // Once a phone has gone, there is room again.
  a.reset();
  ASSERT_TRUE(server_holds(server, 1));
  auto c = server.pair();
  c->send(PING);
  EXPECT_EQ(c->read().text, PONG);
}

TEST(StrangerLimits, BytesThatCanBeNoRequestAreClosedAtOnce) {
  using namespace std::literals;
  TestServer server;
  const std::string openings[] = {
      "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"s,  // a TLS client hello
      " GET /ws HTTP/1.1"s,                             // a blank before the method
      "\r\nGET /ws HTTP/1.1"s,                          // an empty line first
      "GE\x01T"s,                                       // a control byte in the method
      R"({"type":"hello","code":"123456"})"s,           // a phone's message without the upgrade
  };
  for (const auto& opening : openings) {
    SCOPED_TRACE(opening);
    RawClient client(server.port());
    client.send(opening);
    // Long before the request time-out, which would give "timed out" here.
    EXPECT_EQ(client.rest(), "");
  }
  // A request that comes in pieces is waited for; a byte that ends it is seen in any piece.
  const struct {
    std::vector<std::string> pieces;
    bool served;
  } in_pieces[] = {
      {{"GE", "T /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"}, true},
      {{"GET", " /nowhere HTTP/1.1\r\n", "Host: x\r\n\r\n"}, true},
      {{"G", "E", "\x01T /nowhere HTTP/1.1\r\n"}, false},
  };
  for (const auto& c : in_pieces) {
    SCOPED_TRACE(c.pieces.back());
    RawClient slow(server.port());
    for (const auto& piece : c.pieces) {
      slow.send(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (c.served)
      EXPECT_EQ(slow.answer().result_int(), 404);
    else
      EXPECT_EQ(slow.rest(), "");
  }
}

TEST(StrangerLimits, BeforePairingAMessageIsNoLargerThanAHello) {
  TestServer server;
  // A hello with room to spare: further keys are allowed, up to the limit.
  const std::string hello = R"({"type":"hello","code":"123456","pad":")";
  const std::string end = R"("})";
  const std::string at_limit =
      hello + std::string(server::MAX_HELLO_MESSAGE - hello.size() - end.size(), 'x') + end;
  PhoneClient fits(server.port());
  fits.send(at_limit);
  EXPECT_EQ(kind_name(fits.read().kind), std::string("text"));

  PhoneClient over(server.port());
  over.send(hello + std::string(server::MAX_HELLO_MESSAGE - hello.size() - end.size() + 1, 'x') +
            end);
  EXPECT_EQ(kind_name(over.read().kind), std::string("dropped"));
}

TEST(StrangerLimits, TheProgramKeepsDescriptorsOfItsOwn) {
  const struct {
    std::size_t open_files;
    std::size_t connections;
    std::size_t unpaired;
  } cases[] = {
      {1024, 768, 384},   // the usual soft limit
      {4096, 3840, 512},  // the unpaired ones at their cap
      {524288, 524032, 512},
      {100, 50, 25},  // so few that half stay with the program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open_files);
    const server::ConnectionLimits limits = server::server_limits(c.open_files);
    EXPECT_EQ(limits.connections, c.connections);
    EXPECT_EQ(limits.unpaired, c.unpaired);
  }
}

}  // namespace
}  // namespace vantorelle::testing
