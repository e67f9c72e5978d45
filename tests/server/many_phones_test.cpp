// A thousand paired phones and a burst of saves: each phone gets every save in order, or, where
// its session fell behind, the newest ones that the broadcast still kept.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_server.hpp"

namespace vantorelle::testing {
namespace {

namespace websocket = beast::websocket;
using Phone = websocket::stream<tcp::socket>;

constexpr std::size_t PHONES = 1000;
constexpr std::uint32_t SAVES = 20;

// Room for both ends of every connection in this one process.
bool enough_descriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return false;
  const rlim_t want = 3 * PHONES + 256;
  if (limit.rlim_cur >= want)
    return true;
  limit.rlim_cur = std::min(want, limit.rlim_max);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= want;
}

std::unique_ptr<Phone> pair_phone(asio::io_context& context, std::uint16_t port) {
  auto phone = std::make_unique<Phone>(context);
  phone->next_layer().connect(loopback(port));
  phone->handshake("127.0.0.1", "/ws");
  phone->text(true);
  phone->write(asio::buffer(std::string(R"({"type":"hello","code":")") + PAIRING_CODE + "\"}"));
  beast::flat_buffer board;
  phone->read(board);
  return phone;
}

// Reads one phone's frames until the last save or a failure; each frame as the index of the
// save it is, or -1.
void read_saves(Phone& phone, beast::flat_buffer& buffer, const std::vector<std::string>& saves,
                std::vector<int>& got) {
  buffer.clear();
  phone.async_read(buffer, [&](beast::error_code ec, std::size_t) {
    if (ec) {
      got.push_back(-1);
      return;
    }
    const std::string text = beast::buffers_to_string(buffer.data());
    auto it = std::find(saves.begin(), saves.end(), text);
    got.push_back(it == saves.end() ? -1 : static_cast<int>(it - saves.begin()));
    if (got.back() >= 0 && got.back() < static_cast<int>(saves.size()) - 1)
      read_saves(phone, buffer, saves, got);
  });
}

TEST(ManyPhones, EachGetsEverySaveInOrderOrTheNewestKeptAfterALag) {
  if (!enough_descriptors())
    GTEST_SKIP() << "too few file descriptors for " << PHONES << " phones";
  TestServer server;
  asio::io_context context;
  std::vector<std::unique_ptr<Phone>> phones;
  for (std::size_t i = 0; i < PHONES; ++i)
    phones.push_back(pair_phone(context, server.port()));
  // Each session subscribes right after sending the board.
  const auto limit = std::chrono::steady_clock::now() + SAFETY_LIMIT;
  while (server.state().config_updates.receiver_count() < PHONES &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.state().config_updates.receiver_count(), PHONES);

  std::vector<std::string> saves;
  for (std::uint32_t version = 1; version <= SAVES; ++version) {
    Config board = test_board();
    board.version = version;
    saves.push_back(config_frame(board));
  }
  for (const auto& save : saves)
    ASSERT_TRUE(server.state().config_updates.send({save, PAIRING_CODE}));

  std::vector<beast::flat_buffer> buffers(PHONES);
  std::vector<std::vector<int>> got(PHONES);
  for (std::size_t i = 0; i < PHONES; ++i)
    read_saves(*phones[i], buffers[i], saves, got[i]);
  context.run_for(SAFETY_LIMIT);

  // What a lag may lose are only the oldest saves: the newest CONFIG_BROADCAST_CAPACITY are
  // always kept, so every phone gets those, in order.
  const int newest_kept = static_cast<int>(SAVES - CONFIG_BROADCAST_CAPACITY);
  std::size_t lagged = 0;
  for (std::size_t i = 0; i < PHONES; ++i) {
    SCOPED_TRACE(i);
    const std::vector<int>& seen = got[i];
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.back(), static_cast<int>(SAVES) - 1) << "never got the last save";
    ASSERT_TRUE(std::is_sorted(seen.begin(), seen.end()) &&
                std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    // Sorted, without repeats and ending with the last: the newest are all there when there
    // are exactly as many from the oldest of them on.
    auto from = std::find(seen.begin(), seen.end(), newest_kept);
    ASSERT_EQ(seen.end() - from, static_cast<std::ptrdiff_t>(CONFIG_BROADCAST_CAPACITY))
        << "a kept save was lost";
    if (seen.size() < SAVES)
      ++lagged;
  }
  RecordProperty("lagged_phones", static_cast<int>(lagged));
}

}  // namespace
}  // namespace vantorelle::testing
