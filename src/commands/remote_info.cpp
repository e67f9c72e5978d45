#include "commands/remote_info.hpp"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ip/address_v4.hpp>
#include <cerrno>
#include <cstring>

#include "common/system_error.hpp"
#include "common/text.hpp"

namespace vantorelle {

Result<std::vector<InterfaceAddress>> list_interface_addresses() {
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0)
    return make_error(system_error_text(errno));
  std::vector<InterfaceAddress> out;
  // Only noted during the loop, so that the list still reaches freeifaddrs; returning at once
  // would leak it.
  bool bad_name = false;
  for (ifaddrs* it = head; it != nullptr; it = it->ifa_next) {
    InterfaceAddress entry;
    entry.name = it->ifa_name ? it->ifa_name : "";
    if (!is_valid_utf8(entry.name))
      bad_name = true;
    // An entry can have no address at all, hence the null test. Entries of other families are kept
    // with `ipv4` unset.
    if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_INET) {
      sockaddr_in sin;
      std::memcpy(&sin, it->ifa_addr, sizeof sin);
      std::array<std::uint8_t, 4> bytes;
      std::memcpy(bytes.data(), &sin.sin_addr.s_addr, 4);  // network order: first octet first
      entry.ipv4 = bytes;
    }
    out.push_back(std::move(entry));
  }
  freeifaddrs(head);
  if (bad_name)
    return make_error("an interface name is not valid UTF-8");
  return out;
}

std::vector<std::string> pairing_addresses(const Result<std::vector<InterfaceAddress>>& list) {
  std::vector<std::string> out;
  if (!list)
    return out;
  for (const auto& entry : *list) {
    if (!entry.ipv4)
      continue;
    const boost::asio::ip::address_v4 address(*entry.ipv4);
    if (!address.is_loopback())
      out.push_back(address.to_string());
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vantorelle
