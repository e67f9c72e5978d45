#pragma once

// The addresses a phone can reach this machine at, for the pairing screen.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vantorelle {

/// One address of one network interface.
struct InterfaceAddress {
  std::string name;
  std::optional<std::array<std::uint8_t, 4>> ipv4;  // none for other families
};

/// The system's interface list (getifaddrs); fails when a name is not valid UTF-8.
Result<std::vector<InterfaceAddress>> list_interface_addresses();

/// IPv4 addresses but 127.x as dotted text, sorted as text, each once; empty when the list failed.
std::vector<std::string> pairing_addresses(const Result<std::vector<InterfaceAddress>>& list);

}  // namespace vantorelle
