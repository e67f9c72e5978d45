// Garbage from the network does not stop the server, leak descriptors or memory, and a silent
// connection does not delay anyone else. Bounded, loopback only, ends by itself.

#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <random>
#include <thread>

#include "test_server.hpp"

namespace vantorelle::testing {
namespace {

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// Waits (bounded) until the server has closed its side of every connection.
bool descriptors_back_to(std::size_t baseline) {
  for (int i = 0; i < 400; ++i) {
    if (open_descriptors() <= baseline)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

const std::string UPGRADE =
    "GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

std::string random_bytes(std::mt19937& random, std::size_t max) {
  std::string bytes(std::uniform_int_distribution<std::size_t>(1, max)(random), '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

// One connection of garbage, of the kind `i` picks; some stay open (half-open) in `kept`.
void garbage(std::uint16_t port, int i, std::mt19937& random, asio::io_context& context,
             std::vector<tcp::socket>& kept) {
  tcp::socket socket(context);
  beast::error_code ec;
  socket.connect(loopback(port), ec);
  if (ec)
    return;
  std::string bytes;
  switch (i % 6) {
    case 0:  // random bytes
      bytes = random_bytes(random, 3000);
      break;
    case 1:  // a handshake cut anywhere
      bytes = UPGRADE.substr(
          0, std::uniform_int_distribution<std::size_t>(0, UPGRADE.size() - 1)(random));
      break;
    case 2:  // headers far over any limit
      bytes = "GET /ws HTTP/1.1\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n";
      break;
    case 3:  // a good upgrade, then frames of noise
      bytes = UPGRADE + random_bytes(random, 3000);
      break;
    case 4:  // a good upgrade and a hello, then noise
      bytes = UPGRADE + "\x81\xA0" + std::string(4, '\0') + R"({"type":"hello","code":"123456"})" +
              random_bytes(random, 500);
      break;
    case 5:  // connects and says nothing
      break;
  }
  asio::write(socket, asio::buffer(bytes), ec);
  if (i % 3 == 0) {
    kept.push_back(std::move(socket));  // left open until the round ends
    return;
  }
  if (i % 2)
    socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

void round_of_garbage(std::uint16_t port, int count, std::mt19937& random) {
  asio::io_context context;
  std::vector<tcp::socket> kept;
  for (int i = 0; i < count; ++i) {
    garbage(port, i, random, context, kept);
    if (kept.size() >= 200)
      kept.clear();
  }
}

TEST(Robustness, GarbageConnectionsLeaveTheServerWhole) {
  TestServer server;
  std::mt19937 random(4711);
  // A first round warms up allocator caches and the runtime's threads.
  round_of_garbage(server.port(), 300, random);
  const std::size_t descriptors = open_descriptors();
  ASSERT_TRUE(descriptors_back_to(descriptors));
  malloc_trim(0);
  const std::size_t heap = mallinfo2().uordblks;

  round_of_garbage(server.port(), 3000, random);

  EXPECT_TRUE(descriptors_back_to(descriptors)) << open_descriptors() << " > " << descriptors;
  malloc_trim(0);
  const std::size_t now = mallinfo2().uordblks;
  const std::size_t grown = now - std::min(heap, now);
  EXPECT_LT(grown, 4u << 20) << "heap grew by " << grown << " bytes";

  auto phone = server.pair();
  phone->send(R"({"type":"ping"})");
  EXPECT_EQ(phone->read().text, R"({"type":"pong"})");
}

TEST(Robustness, ALineThatNeverEndsIsCutOff) {
  TestServer server;
  const std::string heads[] = {
      // A chunk extension without end, after a plain request and after an upgrade's head.
      "POST /other HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;a=",
      UPGRADE.substr(0, UPGRADE.size() - 2) + "Transfer-Encoding: chunked\r\n\r\n1;a=",
  };
  const std::string endless(1 << 20, 'a');
  for (const auto& head : heads) {
    SCOPED_TRACE(head);
    RawClient client(server.port());
    client.send(head);
    beast::error_code ec;
    for (int i = 0; i < 8 && !ec; ++i)
      asio::write(client.socket(), asio::buffer(endless), ec);
    // Ended by the server long before its request time-out, not held in memory.
    EXPECT_NE(client.rest(), "timed out");
  }
}

TEST(Robustness, SilentConnectionsDoNotDelayAHandshake) {
  TestServer server;
  asio::io_context context;
  std::vector<tcp::socket> silent;
  for (int i = 0; i < 50; ++i) {
    silent.emplace_back(context);
    silent.back().connect(loopback(server.port()));
  }
  // Also one upgraded but silent before its hello.
  PhoneClient quiet(server.port());

  auto phone = server.pair();
  phone->send(R"({"type":"ping"})");
  EXPECT_EQ(phone->read().text, R"({"type":"pong"})");
}

}  // namespace
}  // namespace vantorelle::testing
