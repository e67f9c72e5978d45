/*
 * Checks with hand-built interface lists which addresses are offered for pairing, and that the
 * machine's own list can be read and includes loopback.
 */
#include "commands/remote_info.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantorelle {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

InterfaceAddress v4(std::string name, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                    std::uint8_t d) {
  return {std::move(name), std::array<std::uint8_t, 4>{a, b, c, d}};
}

TEST(PairingAddresses, SortedAsTextOnceEachWithoutLoopback) {
  std::vector<InterfaceAddress> list = {
      v4("lo", 127, 0, 0, 1),  v4("en1", 9, 8, 7, 6),     v4("en0", 192, 168, 1, 2),
      {"en0", std::nullopt},   v4("bridge", 10, 0, 0, 5), v4("en2", 192, 168, 1, 2),
      v4("lo2", 127, 1, 2, 3), v4("ll", 169, 254, 3, 4),  // link-local is kept
  };
  EXPECT_THAT(pairing_addresses(list),
              ElementsAre("10.0.0.5", "169.254.3.4", "192.168.1.2", "9.8.7.6"));
}

TEST(PairingAddresses, EmptyForLoopbackOnlyOrAFailedList) {
  EXPECT_THAT(pairing_addresses(std::vector<InterfaceAddress>{v4("lo", 127, 0, 0, 1)}), IsEmpty());
  EXPECT_THAT(pairing_addresses(make_error("no list")), IsEmpty());
}

TEST(PairingAddresses, TheSystemListHasLoopback) {
  auto list = list_interface_addresses();
  ASSERT_TRUE(list) << list.error();
  bool loopback = false;
  // An entry may have no IPv4 address, so that is tested before its first octet is read.
  for (const auto& e : *list)
    loopback |= e.ipv4 && (*e.ipv4)[0] == 127;
  EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace vantorelle
